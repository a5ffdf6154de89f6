// A user's action that throws (a popup menu's command, input to a window) is shown through the
// handler bound for it and the loops go on, a nested one included; the press it was part of
// lets go of the pointer. Without a handler the loop's own rule holds: kept, the loop ends.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/TopWindow.h"

namespace {

class UserActionGuard : public ::testing::Test {
protected:
    void SetUp() override
    {
        Platform::setUserActionFailureHandler([this](const std::string& text) {
            shown.push_back(text);
            // What the box would see: no popup flagged as open any more.
            popupOpenWhileShown = Platform::popupState().active;
        });
    }
    void TearDown() override
    {
        Platform::setUserActionFailureHandler({});
        if (Platform::hasLoopException()) {
            EXPECT_THROW(Platform::rethrowLoopException(), std::exception);
        }
    }

    // Runs body inside a nested event loop, as a dialog's loop runs around the action; true
    // when the loop still ran after body (only the test's own exit ended it).
    static bool insideNestedLoop(const std::function<void()>& body)
    {
        QEventLoop loop;
        bool stillRunning = false;
        QTimer::singleShot(0, [&] {
            body();
            QTimer::singleShot(0, [&] {
                stillRunning = true;
                loop.exit(7);
            });
        });
        const int code = loop.exec();
        return stillRunning && code == 7;
    }

    std::vector<std::string> shown;
    bool popupOpenWhileShown = true;
};

TEST_F(UserActionGuard, APopupCommandThatThrowsIsShownAndTheDialogAroundItGoesOn)
{
    // The menu "opens" (its track runs) in the tests' automation mode too.
    ::setenv("TARVOK2_AUTOMATION_MENUS", "1", 1);
    int closed = 0;
    Platform::setPopupClosedHook([&] { ++closed; });
    const bool loopWent = insideNestedLoop([] {
        Platform::runPopup(10, 10, [](QWidget*) -> std::function<void()> {
            return [] { throw std::runtime_error("the command failed"); };
        });
    });
    Platform::setPopupClosedHook({});
    ::unsetenv("TARVOK2_AUTOMATION_MENUS");
    EXPECT_TRUE(loopWent);
    ASSERT_EQ(shown, std::vector<std::string>{"the command failed"});
    EXPECT_FALSE(popupOpenWhileShown);
    EXPECT_FALSE(Platform::popupState().active);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(Platform::hasLoopException());
}

// A press whose handler fails after the window took the pointer: the window lets it go (the
// program hears CaptureChanged before the box shows), so the next press is handled afresh.
TEST_F(UserActionGuard, AFailedPressLetsGoOfThePointer)
{
    std::vector<Platform::InputKind> heard;
    Platform::TopWindow* self = nullptr;
    bool failPress = true;
    Platform::TopWindow::Handlers handlers;
    handlers.input = [&](const Platform::InputMessage& m) {
        heard.push_back(m.kind);
        if (m.kind == Platform::InputKind::LButtonDown) {
            self->setCapture();
            if (failPress)
                throw std::runtime_error("the click failed");
        }
        return true;
    };
    Platform::TopWindow window(u"guard", {0, 0, 300, 200}, Platform::TopWindow::Style::Main, handlers);
    self = &window;
    window.show();
    auto press = [&] {
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(20, 20), QPointF(20, 20), Qt::LeftButton, Qt::LeftButton,
            Qt::NoModifier);
        QApplication::sendEvent(window.widget(), &e);
    };
    const bool loopWent = insideNestedLoop(press);
    EXPECT_TRUE(loopWent);
    EXPECT_EQ(shown, std::vector<std::string>{"the click failed"});
    EXPECT_FALSE(window.hasCapture());
    EXPECT_NE(std::find(heard.begin(), heard.end(), Platform::InputKind::CaptureChanged), heard.end());
    failPress = false;
    heard.clear();
    press();
    EXPECT_TRUE(window.hasCapture());
    EXPECT_NE(std::find(heard.begin(), heard.end(), Platform::InputKind::LButtonDown), heard.end());
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_FALSE(Platform::hasLoopException());
}

TEST_F(UserActionGuard, WithoutAHandlerTheFailureEndsTheLoop)
{
    Platform::setUserActionFailureHandler({});
    EXPECT_FALSE(Platform::userActionCall([] { throw std::runtime_error("before start-up finished"); }));
    ASSERT_TRUE(Platform::hasLoopException());
    EXPECT_THROW(Platform::rethrowLoopException(), std::runtime_error);
    // What is not one of the program's exceptions ends the loop also with a handler.
    SetUp();
    EXPECT_FALSE(Platform::userActionCall([] { throw 42; }));
    EXPECT_TRUE(Platform::hasLoopException());
    EXPECT_TRUE(shown.empty());
    EXPECT_THROW(Platform::rethrowLoopException(), int);
}

} // namespace
