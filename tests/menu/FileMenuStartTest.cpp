// The File menu inside the program's own start-up (in this process, headless, without
// automation): its keys open the real dialogs, a language switch builds it again, and a
// failing command is reported while the program goes on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/Startup.h"
#include "edit/EditService.h"
#include "menu/MenuBase.h"
#include "platform/ui/MenuPath.h"
#include "platform/ui/TopWindow.h"
#include "system/LogCapture.h"
#include "system/Text.h"
#include "system/TranslateService.h"
#include "undo/EffectAccess.h"
#include "window/WindowService.h"

namespace {

// Without automation while it lives: dialogs run their own loop (start-up keeps it, so
// its notices take their default answers).
struct Interactive {
    Interactive() { ::unsetenv("TARVOK2_AUTOMATION"); }
    ~Interactive() { ::setenv("TARVOK2_AUTOMATION", "1", 1); }
};

QWidget* menuBarOf(QWidget* window)
{
    for (QWidget* child : window->findChildren<QWidget*>())
        if (child->inherits("QMenuBar"))
            return child;
    return nullptr;
}

} // namespace

TEST(FileMenuStart, CtrlNOpensTheNewProjectDialogCentredOverTheMainWindow)
{
    QString title;
    QRect dialog, owner;
    bool dialogEnabled = false, mainEnabled = true;
    std::vector<std::u16string> before, after;
    const int code = App::runProgram([&] {
        auto* window = Window::WindowService::get();
        QWidget* main = window->mainWindowHandle()->widget();
        main->setGeometry(20, 30, 760, 540); // inside the 800 x 600 screen of the offscreen platform
        QTimer::singleShot(0, [&, main, window] {
            // Inside the dialog's own loop: look, then Escape.
            QTimer::singleShot(0, [&, main] {
                if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                    title = modal->windowTitle();
                    // The guard disabled the main window, not the dialog it owns.
                    dialogEnabled = modal->isEnabled();
                    mainEnabled = main->isEnabled();
                    dialog = modal->frameGeometry();
                    owner = main->frameGeometry();
                    modal->reject();
                }
            });
            {
                Interactive interactive;
                Platform::pressKey(main, u"Ctrl+N");
            }
            // The language switch builds the menus again: the same items, once.
            Platform::describeMenu(menuBarOf(main), {u"ファイル"}, before);
            Translate::TranslateService::get()->buildLanguageMenu();
            Platform::describeMenu(menuBarOf(main), {u"ファイル"}, after);
            window->close();
        });
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(title, QString::fromUtf8("プロジェクトを新規作成"));
    EXPECT_TRUE(dialogEnabled);
    EXPECT_FALSE(mainEnabled);
    EXPECT_NEAR(dialog.center().x(), owner.center().x(), 2);
    EXPECT_NEAR(dialog.center().y(), owner.center().y(), 2);
    EXPECT_EQ(before.size(), 13u);
    EXPECT_EQ(after, before);
}

TEST(FileMenuStart, AFailingCommandIsShownAndTheProgramGoesOn)
{
    LogCapture log;
    bool after = false;
    Menu::MenuBase::guarded([] { throw std::runtime_error("command failed"); })();
    after = true;
    EXPECT_TRUE(after);
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines.back().text, "show exception dialog.\ncommand failed");
}

// A project opened from another folder than the one it was saved in, through the File
// menu's open dialog: before a missing file is looked for in the new folder the program asks,
// with its main window disabled while the question shows; Cancel keeps every path.
TEST(FileMenuStart, AMovedProjectAsksWithTheMainWindowDisabledAndCancelKeepsItsPaths)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("tarvok2-moved-" + std::to_string(::getpid()));
    fs::create_directories(root / "new");
    const std::string gone = (root / "old" / "gone.png").string();
    const fs::path project = root / "new" / "p.tvp2";
    std::ofstream(project, std::ios::binary) << "[project]\r\nfile=" << (root / "old" / "p.tvp2").string()
                                             << "\r\n[scene.0]\r\nscene=0\r\nvideo.width=320\r\nvideo.height=240\r\n"
                                                "video.rate=30\r\nvideo.scale=1\r\n[0]\r\nlayer=0\r\nframe=0,9\r\n"
                                                "[0.0]\r\neffect.name=画像ファイル\r\nファイル="
                                             << gone << "\r\n";
    QString question;
    bool mainEnabled = true;
    std::u16string kept, opened;
    const int code = App::runProgram([&] {
        auto* window = Window::WindowService::get();
        QWidget* main = window->mainWindowHandle()->widget();
        QTimer::singleShot(0, [&, main, window] {
            // Inside each dialog's own loop: the file dialog takes the project, the question
            // is looked at and cancelled.
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&, main] {
                QWidget* modal = QApplication::activeModalWidget();
                if (auto* files = qobject_cast<QFileDialog*>(modal)) {
                    files->selectFile(QString::fromStdString(project.string()));
                    static_cast<QDialog*>(files)->accept();
                } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                    if (question.isEmpty()) {
                        question = box->text();
                        mainEnabled = main->isEnabled();
                    }
                    if (auto* cancel = box->button(QMessageBox::Cancel))
                        cancel->click();
                    else
                        box->done(QMessageBox::Ok);
                }
            });
            poll.start(20);
            {
                Interactive interactive;
                Platform::pressKey(main, u"Ctrl+O");
            }
            poll.stop();
            auto* edit = Edit::EditService::get();
            opened = edit->getProject().path;
            const auto& objects = edit->getCurrentScene()->getLayerEntry(0).objects;
            if (objects.size() == 1)
                for (const auto& [item, file] : Undo::effectAccess().getFilePaths(*objects.front()->effects.front()))
                    kept = file;
            window->close();
        });
    });
    std::error_code ec;
    fs::remove_all(root, ec);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(question.startsWith(QString::fromUtf8("プロジェクトファイルのパスが変更されています。")));
    EXPECT_FALSE(mainEnabled);
    EXPECT_EQ(kept, System::Utf8ToWide(gone));
    EXPECT_EQ(opened, System::Utf8ToWide(project.string()));
}
