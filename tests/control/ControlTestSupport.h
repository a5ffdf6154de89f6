/*
 * Runs controls inside a live session and reads back what they draw. SetUp makes the session
 * before the pane and then lays it out, and TearDown goes the other way, because the pane lives in
 * the session's window. Controls join the pane's container, which draws and lays them out with the
 * pane. The input helpers and pixel() take points relative to the pane and add its left and top,
 * so a test doesn't depend on where the pane sits.
 */
#pragma once
// One pane filling an 800 x 600 main window with a control container, in a window session
// as the program builds it; input goes in as Qt events on the main window's widget.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <memory>

#include "platform/ui/KeyMap.h"
#include "system/SettingsTempFolder.h"
#include "window/StyleBrushTable.h"
#include "window/WindowControl.h"
#include "window/WindowTestSupport.h"

namespace ControlTest {

class ControlPane : public WindowTest::TestPane {
public:
    ControlPane() : TestPane(u"コントロール", "Window.control.test", {0.0f, 0.0f, 1.0f, 1.0f, 4, true}, 0, 1) {}
    void resize() override { controls.updateLayout(); }
    void draw() override
    {
        TestPane::draw();
        // The loop walks a copy of the list, so a control that adds or removes children while
        // drawing can't upset the iteration.
        for (Window::WindowControl* c : std::vector<Window::WindowControl*>(controls.children))
            c->draw();
    }
    void setVisible(bool on) override
    {
        ++visibilityChanges;
        TestPane::setVisible(on);
    }
    Window::ControlContainer controls{this, &clientRect};
    int visibilityChanges = 0;
};

class ControlFixture : public ::testing::Test {
public:
    void SetUp() override
    {
        session = std::make_unique<WindowTest::Session>(folder);
        session->mainWidget()->resize(800, 600);
        pane = std::make_unique<ControlPane>();
        session->service().updateLayout();
    }
    // Controls a test owns must be gone before this runs, since they were built in the pane's
    // container.
    void TearDown() override
    {
        pane.reset();
        session.reset();
    }

    Window::ControlContainer& controls() { return pane->controls; }
    QWidget* widget() { return session->mainWidget(); }
    int left() const { return pane->clientRect.x; }
    int top() const { return pane->clientRect.y; }
    // Points relative to the pane.
    void move(int x, int y) { WindowTest::sendMouse(widget(), QEvent::MouseMove, left() + x, top() + y, Qt::NoButton); }
    void press(int x, int y, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        move(x, y);
        WindowTest::sendMouse(widget(), QEvent::MouseButtonPress, left() + x, top() + y, b, m);
    }
    void drag(int x, int y, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        // A move changes no button, so b goes in as a held button, which tells a drag from a plain
        // move.
        const QPointF p(left() + x, top() + y);
        QMouseEvent e(QEvent::MouseMove, p, widget()->mapToGlobal(p), Qt::NoButton, b, m);
        QCoreApplication::sendEvent(widget(), &e);
    }
    void release(int x, int y, Qt::MouseButton b = Qt::LeftButton)
    {
        WindowTest::sendMouse(widget(), QEvent::MouseButtonRelease, left() + x, top() + y, b);
    }
    // Two clicks at one place count as two single clicks; a double click test must use press and
    // release.
    void click(int x, int y)
    {
        press(x, y);
        release(x, y);
        forgetPress();
    }
    // The next press at the same place is not a double click.
    void forgetPress()
    {
        if (auto* m = Window::WindowMouseService::get())
            m->lastPressPoint = -1;
    }
    void wheel(int x, int y, int delta)
    {
        const QPointF p(left() + x, top() + y);
        // Only the angle delta is set. Qt counts 120 to a wheel notch.
        QWheelEvent e(p, widget()->mapToGlobal(p), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(widget(), &e);
    }
    void key(int qtKey, Qt::KeyboardModifiers m = Qt::NoModifier, const QString& text = {})
    {
        QKeyEvent down(QEvent::KeyPress, qtKey, m, text);
        QCoreApplication::sendEvent(widget(), &down);
        QKeyEvent up(QEvent::KeyRelease, qtKey, m, text);
        QCoreApplication::sendEvent(widget(), &up);
    }
    void type(const QString& text)
    {
        // The key code is 0, so only the text carries the character. A surrogate pair would arrive
        // as two key presses.
        for (QChar c : text)
            key(0, Qt::NoModifier, QString(c));
    }
    Platform::DrawColor pixel(int x, int y) { return session->pixel(left() + x, top() + y); }
    Platform::DrawColor style(size_t index) { return Window::StyleBrushTable::make(index).color; }

    SettingsTempFolder folder;
    std::unique_ptr<WindowTest::Session> session;
    // Members are destroyed in reverse order, so the pane goes before the session and the folder
    // last.
    std::unique_ptr<ControlPane> pane;
};

} // namespace ControlTest
