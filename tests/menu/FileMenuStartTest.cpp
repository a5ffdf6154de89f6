// The File menu inside the program's own start-up (in this process, headless, without
// automation): its keys open the real dialogs, a language switch builds it again, and a
// failing command is reported while the program goes on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <cstdlib>

#include "app/Startup.h"
#include "menu/MenuBase.h"
#include "platform/ui/MenuPath.h"
#include "platform/ui/TopWindow.h"
#include "system/LogCapture.h"
#include "system/TranslateService.h"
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
