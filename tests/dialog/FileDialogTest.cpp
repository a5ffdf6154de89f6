// The file dialogs: answers in automation mode, and the real dialog with the export strip.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <filesystem>

#include "dialog/DialogTestSupport.h"
#include "dialog/FileDialog.h"
#include "dialog/FileDialogTemplate.h"
#include "system/Config.h"
#include "system/FileName.h"

using namespace DialogTest;

namespace {

// A writer's strip: the summary and "設定", which counts its runs and changes the summary.
struct Strip : Dialog::FileDialogTemplate {
    void onInitDialog() override
    {
        summary()->setText(u"64x48 / PNGファイル(透過付き)");
        settingButton()->setText(u"設定");
        ++inits;
    }
    void onSize() override {}
    void onCommand(int32_t id) override
    {
        // Other controls of the strip may send commands too; only the setting button counts as a
        // run.
        if (id != kSettingButtonId)
            return;
        // The count shows that the handler ran, and the new summary shows that its effect reaches
        // the visible strip.
        ++settingRuns;
        summary()->setText(u"PNGファイル(透過無し)");
    }
    int inits = 0;
    int settingRuns = 0;
};

} // namespace

TEST(FileDialog, AutomationTypesTheAnsweredNameAfterPressingTheStripButton)
{
    const std::u16string filter = System::FileName::projectFilter();
    struct Case {
        const char* answer;
        bool save;
        bool chosen;
        const char* path;
        int settingRuns;
    };
    // A name without an extension gets .tvp2 from the project filter, while one that already ends
    // in .avi is left alone. The last case presses the strip's button before the name is taken, so
    // one settings run is expected along with the path.
    const Case cases[] = {
        {R"([{"dialog": "save", "path": "/tmp/d/new"}])", true, true, "/tmp/d/new.tvp2", 0},
        {R"([{"dialog": "save", "path": "/tmp/d/new.avi"}])", true, true, "/tmp/d/new.avi", 0},
        {R"([{"dialog": "open", "path": "/tmp/d/a.tvp2"}])", false, true, "/tmp/d/a.tvp2", 0},
        {R"([{"dialog": "save", "path": "/tmp/d/x", "button": "Cancel"}])", true, false, "", 0},
        {R"([{"dialog": "save", "press": "設定", "path": "/tmp/d/s"}])", true, true, "/tmp/d/s.tvp2", 1},
    };
    for (const Case& c : cases) {
        answers(c.answer);
        std::u16string path = u"/tmp/before.tvp2";
        Strip strip;
        // Only the save dialog is given the strip, so in the open case its count stays at 0.
        const bool chosen = c.save ? Dialog::showSaveFileDialog(path, filter, u"", &strip, true, Dialog::kOverwritePrompt)
                                   : Dialog::showOpenFileDialog(path, filter);
        EXPECT_EQ(chosen, c.chosen) << c.answer;
        // Cancel must leave the caller's path as it was, even though that answer also carries a
        // path.
        EXPECT_EQ(utf8(path), c.chosen ? c.path : "/tmp/before.tvp2") << c.answer;
        EXPECT_EQ(strip.settingRuns, c.settingRuns) << c.answer;
        EXPECT_EQ(strip.strip, nullptr); // gone with the dialog
    }
}

TEST(FileDialog, WithoutAnAnswerOnlyTheFirstSaveDialogTakesTheEnvironmentsPath)
{
    // An empty list of answers loads without error but answers nothing, which makes the dialogs
    // turn to the environment variable.
    answers("[]");
    ::setenv("TARVOK2_AUTOMATION_SAVE", "/tmp/answer.avi", 1);
    std::u16string first, second;
    const bool a = Dialog::showSaveFileDialog(first, u"", u"AVIファイル出力", nullptr, false, 0);
    // The variable is still set during this call. It fails because the first dialog has already
    // used the path up, so one setting cannot answer two saves.
    const bool b = Dialog::showSaveFileDialog(second, u"", u"AVIファイル出力", nullptr, false, 0);
    ::unsetenv("TARVOK2_AUTOMATION_SAVE");
    EXPECT_TRUE(a);
    EXPECT_EQ(utf8(first), "/tmp/answer.avi");
    EXPECT_FALSE(b);
}

TEST(FileDialog, TheRealDialogTakesTheWholePathAndItsStripRunsTheSettings)
{
    ::unsetenv("TARVOK2_AUTOMATION"); // the real dialog, answered by the test
    const std::string folder = "/tmp";
    // 284 units with the extension, well over 259. The file is never created, since the dialog is
    // cancelled in the end.
    const std::u16string longName = std::u16string(280, u'n') + u".png";
    std::u16string path = System::Utf8ToWide(folder) + u"/" + longName;
    Strip strip;
    QString typedName, title, shownBefore, shownAfter;
    // Each starts at the value its check rejects, so the test fails if the timer's function never
    // gets as far as looking at the dialog.
    bool nativeDialog = true, oneWindow = false, nameTakesTyping = false;
    // Set up before the dialog opens, because the call below blocks until it closes. The timer
    // fires inside the dialog's own event loop, and the locals held by reference are still alive
    // then.
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* files = modal ? modal->findChild<QFileDialog*>() : nullptr;
        if (!files) {
            // If some other dialog came up, it is closed so that the blocked call can return and
            // the checks can fail, where the run would otherwise hang.
            if (auto* other = qobject_cast<QDialog*>(modal))
                other->reject();
            return;
        }
        title = modal->windowTitle();
        nativeDialog = !files->testOption(QFileDialog::DontUseNativeDialog);
        for (auto* edit : files->findChildren<QLineEdit*>())
            if (edit->text().endsWith(".png"))
                typedName = edit->text();
        // The file controls are a part of the dialog's window; what is typed replaces the name.
        oneWindow = !files->isWindow() && files->window() == modal;
        if (auto* name = qobject_cast<QLineEdit*>(modal->focusWidget()))
            nameTakesTyping = name->text().endsWith(".png") && name->selectedText() == name->text();
        QLabel* summary = nullptr;
        for (auto* label : modal->findChildren<QLabel*>())
            if (label->text().startsWith("64x48"))
                summary = label;
        for (auto* button : modal->findChildren<QPushButton*>())
            if (button->text() == QString::fromUtf8("設定")) {
                shownBefore = summary ? summary->text() : QString();
                // click runs the button's handler before it returns, so the summary can be read
                // again straight away.
                button->click();
                shownAfter = summary ? summary->text() : QString();
            }
        // Ends the dialog's event loop; without it showSaveFileDialog would not return.
        files->reject();
    });
    const bool chosen = Dialog::showSaveFileDialog(path, System::FileName::pngFilter(), u"PNGファイル出力", &strip, true,
        Dialog::kOverwritePrompt);
    ::setenv("TARVOK2_AUTOMATION", "1", 1);
    EXPECT_FALSE(chosen);
    EXPECT_EQ(title, QString::fromUtf8("PNGファイル出力"));
    EXPECT_FALSE(nativeDialog);
    EXPECT_TRUE(oneWindow);
    EXPECT_TRUE(nameTakesTyping);
    EXPECT_EQ(typedName.size(), qsizetype(longName.size())); // never cut to 259 units
    EXPECT_EQ(shownBefore, QString::fromUtf8("64x48 / PNGファイル(透過付き)"));
    EXPECT_EQ(shownAfter, QString::fromUtf8("PNGファイル(透過無し)"));
    EXPECT_EQ(strip.settingRuns, 1);
}

// With no folder in its path a dialog opens where a file of its kind was last chosen, else where
// any file was last chosen, else in home (never in the folder the program was started from);
// each filter names its patterns once.
TEST(FileDialog, OpensInTheFolderLastUsedForItsKindElseTheLastOneUsedAndNamesEachFilterOnce)
{
    ::unsetenv("TARVOK2_AUTOMATION");
    auto document = System::Config::acquireUserDocument();
    // mkdtemp writes the folder's real name over the six X, so this has to be a writable array.
    // From then on pattern holds the path used below.
    char pattern[] = "/tmp/tarvok2-dialog-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const QString projects = QString::fromUtf8(pattern) + "/projects";
    ASSERT_TRUE(QDir().mkpath(projects));
    // Opening for writing creates an empty file, and the temporary object closes it at the end of
    // the statement. The dialog then has a real file to pick.
    QFile(projects + "/a.tvp2").open(QIODevice::WriteOnly);
    struct Seen {
        QString folder, name;
        QStringList filters;
    };
    // Answers the next dialog: what it shows, then the file picked (or Cancel).
    auto answer = [](Seen& seen, const QString& pick) {
        // seen is held by reference and must outlive the dialog. pick is copied, because the
        // argument may be a temporary that is gone when the timer fires.
        QTimer::singleShot(0, [&seen, pick] {
            QWidget* modal = QApplication::activeModalWidget();
            // The file dialog can be the modal window itself or sit inside another one, so both
            // are tried.
            auto* files = qobject_cast<QFileDialog*>(modal);
            if (!files && modal)
                files = modal->findChild<QFileDialog*>();
            ASSERT_NE(files, nullptr);
            seen.folder = files->directory().absolutePath();
            seen.filters = files->nameFilters();
            for (auto* edit : files->findChildren<QLineEdit*>())
                if (!edit->text().isEmpty())
                    seen.name = edit->text();
            if (pick.isEmpty()) {
                files->reject();
                return;
            }
            files->selectFile(pick);
            // accept is protected in QFileDialog, so it is called by name through the meta-object
            // system.
            QMetaObject::invokeMethod(files, "accept");
        });
    };
    const QString home = QDir::homePath();
    const std::u16string projectFilter = System::FileName::projectFilter();
    // The filter is a row of null-ended strings, the description and then its pattern, closed by
    // an empty one.
    const std::u16string wavFilter = System::FileName::makeFilterString(u"WavFile (*.wav)\0*.wav\0\0");

    Seen first, second, otherKind, named;
    std::u16string path;
    answer(first, projects + "/a.tvp2");
    EXPECT_TRUE(Dialog::showOpenFileDialog(path, projectFilter));
    // Nothing has been chosen yet for any kind, so the home folder is the last resort.
    EXPECT_EQ(first.folder, home);
    EXPECT_EQ(first.filters, (QStringList{"ProjectFile (*.tvp2)", "AllFile (*.*)"}));
    EXPECT_EQ(QString::fromStdU16String(path), projects + "/a.tvp2");

    path.clear();
    // An empty pick means Cancel. This call only looks at where the dialog opens, and the folder
    // it shows comes from the choice made before.
    answer(second, {});
    EXPECT_FALSE(Dialog::showOpenFileDialog(path, projectFilter));
    EXPECT_EQ(second.folder, projects);
    // A kind never used opens where the last file of any kind was chosen.
    const QString sounds = QString::fromUtf8(pattern) + "/sounds";
    ASSERT_TRUE(QDir().mkpath(sounds));
    QFile(sounds + "/s.wav").open(QIODevice::WriteOnly);
    answer(otherKind, sounds + "/s.wav");
    EXPECT_TRUE(Dialog::showOpenFileDialog(path, wavFilter));
    // The path is still empty after the cancelled dialog and no wav file has been chosen yet, so
    // the folder of the project picked earlier is used.
    EXPECT_EQ(otherKind.folder, projects);
    EXPECT_EQ(otherKind.filters, QStringList{"WavFile (*.wav)"});
    // A bare name keeps its name and takes its kind's folder, before the one used last.
    path = u"new.tvp2";
    answer(named, {});
    EXPECT_FALSE(Dialog::showSaveFileDialog(path, projectFilter, u"", nullptr, true, Dialog::kOverwritePrompt));
    // The folder used last is now sounds, because of the wav file. Opening in projects proves that
    // the folder of the file's own kind comes first.
    EXPECT_EQ(named.folder, projects);
    EXPECT_EQ(named.name, "new.tvp2");
    ::setenv("TARVOK2_AUTOMATION", "1", 1);
    std::filesystem::remove_all(pattern);
}
