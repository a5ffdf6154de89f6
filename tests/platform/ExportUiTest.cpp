// The export's pieces of the user interface: the input lock over the program's windows and
// the save dialog's answers in automation mode.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <cstdlib>
#include <vector>

#include "platform/ui/InputLock.h"
#include "platform/ui/SaveFileDialog.h"

using Platform::InputLock;

TEST(InputLock, SwallowsInputOfTheProgramsWindowsAndPassesStopRequestsOn)
{
    QWidget window;
    window.resize(40, 30);
    window.show();
    std::vector<InputLock::Request> requests;
    {
        InputLock lock([&](InputLock::Request r) { requests.push_back(r); });
        QWidget later; // opened during the export, like the prompt: not locked
        later.show();

        QCloseEvent close;
        QApplication::sendEvent(&window, &close);
        EXPECT_FALSE(close.isAccepted()); // the window stays
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&window, &escape);
        QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
        QApplication::sendEvent(&window, &letter);
        QMouseEvent right(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::RightButton, Qt::NoButton,
            Qt::NoModifier);
        QApplication::sendEvent(&window, &right);
        QCloseEvent laterClose;
        QApplication::sendEvent(&later, &laterClose);
        EXPECT_TRUE(laterClose.isAccepted());
        // The requests arrive after the events that asked.
        EXPECT_TRUE(requests.empty());
        QApplication::processEvents();
        EXPECT_EQ(requests, (std::vector<InputLock::Request>{InputLock::Request::Close, InputLock::Request::Escape,
                                InputLock::Request::ContextMenu}));
    }
    // Unlocked: a close goes through again.
    QCloseEvent close;
    QApplication::sendEvent(&window, &close);
    EXPECT_TRUE(close.isAccepted());
}

TEST(SaveFileDialog, AutomationAnswersThePathOnceThenCancel)
{
    ::setenv("TARVOK2_AUTOMATION_SAVE", "/tmp/answer.avi", 1);
    Platform::SaveFileRequest request;
    request.title = u"AVIファイル出力";
    auto first = Platform::showSaveFileDialog(request);
    auto second = Platform::showSaveFileDialog(request);
    ::unsetenv("TARVOK2_AUTOMATION_SAVE");
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, u"/tmp/answer.avi");
    EXPECT_FALSE(second);
}

TEST(SaveFileDialog, TheSettingRowShowsTheTextAndRunsTheSettings)
{
    ::unsetenv("TARVOK2_AUTOMATION"); // the real dialog, answered by the test
    Platform::SaveFileRequest request;
    request.title = u"PNGファイル出力";
    request.filters = {{u"PNG File", u"*.png"}};
    request.defaultExtension = u"png";
    request.settingText = u"64x48 / PNGファイル(透過付き)";
    request.settingButton = u"設定";
    int settingRuns = 0;
    request.onSetting = [&] {
        ++settingRuns;
        return std::u16string(u"PNGファイル(透過無し)");
    };
    QString shownBefore, shownAfter, title;
    bool nativeDialog = true;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            // Never leave a dialog waiting for a click that will not come.
            if (auto* other = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                other->reject();
            return;
        }
        title = dialog->windowTitle();
        nativeDialog = !dialog->testOption(QFileDialog::DontUseNativeDialog);
        QLabel* row = nullptr;
        for (auto* label : dialog->findChildren<QLabel*>())
            if (label->text().startsWith("64x48"))
                row = label;
        for (auto* button : dialog->findChildren<QPushButton*>()) {
            if (button->text() == QString::fromUtf8("設定")) {
                shownBefore = row ? row->text() : QString();
                button->click();
                shownAfter = row ? row->text() : QString();
            }
        }
        dialog->reject();
    });
    const auto answer = Platform::showSaveFileDialog(request);
    ::setenv("TARVOK2_AUTOMATION", "1", 1);
    EXPECT_FALSE(answer);
    EXPECT_EQ(title, QString::fromUtf8("PNGファイル出力"));
    EXPECT_FALSE(nativeDialog);
    EXPECT_EQ(shownBefore, QString::fromUtf8("64x48 / PNGファイル(透過付き)"));
    EXPECT_EQ(shownAfter, QString::fromUtf8("PNGファイル(透過無し)"));
    EXPECT_EQ(settingRuns, 1);
}
