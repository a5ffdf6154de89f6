// The input stream of a program window and the dispatcher that hands it to windowless
// objects, driven with synthetic Qt events.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>
#include <QWheelEvent>
#include <memory>
#include <string>
#include <vector>

#include "WindowTestSupport.h"
#include "platform/ui/KeyMap.h"
#include "window/ToolTips.h"

using namespace WindowTest;
using Window::Rect;
using Window::WindowMouse;

namespace {

// Sends synthetic Qt events to a real top window and checks which windowless objects hear of them,
// and in what order. The window's input handler passes each message to the mouse service, which
// picks the receiver from the pointer, the pressed object or the focus. A Probe is such an object:
// it writes each callback it overrides as "name:what" into a log shared with its siblings, and the
// tests compare that log. Clicks, drags and wheel bursts are timed by the fixture's clock, which
// the tests advance by hand. The key map tests at the end need neither window nor service.
struct Probe : WindowMouse {
    // The base receives the address of area before area itself is initialised, and the hit tests
    // find that same address again as rect. It points into the probe, so a probe must stay at one
    // place in memory for its whole life.
    Probe(Platform::TopWindow* window, Rect r, int32_t depth, std::vector<std::string>& log, std::string name)
        : WindowMouse(window, &area, depth), area(r), log(log), name(std::move(name))
    {
    }
    void note(const std::string& what) { log.push_back(name + ":" + what); }
    void onMouseMove(int32_t x, int32_t y) override { note("move " + std::to_string(x) + "," + std::to_string(y)); }
    void onMouseEnter() override
    {
        note("enter");
        // The object withdraws from inside its own callback, so the dispatcher has to notice that
        // before it makes the next call for the same event.
        if (leaveOnEnter)
            mouseService->removeMouse(this);
    }
    void onMouseLeave() override { note("leave"); }
    void onMouseHover() override { note("hover"); }
    void onLButtonDown(int32_t, int32_t) override
    {
        // The service sets doubleClick before the call; both kinds of press arrive through this
        // one method.
        note(mouseService->doubleClick ? "double" : "down");
        // Beginning a drag is how a probe takes the press. One that does not gets no release
        // callback and no drag.
        if (drags)
            mouseService->beginDrag(0, 0, Platform::CursorShape::SizeWE);
    }
    void onLButtonUp(int32_t, int32_t) override { note("up"); }
    void onRButtonDown(int32_t, int32_t) override { note("rdown"); }
    void onRButtonUp(int32_t, int32_t) override { note("rup"); }
    void onMouseDrag(int32_t dx, int32_t) override { note("drag " + std::to_string(dx)); }
    void onRelease() override { note("release"); }
    void onContextMenu(int32_t, int32_t) override { note("menu"); }
    bool onKeyDown(uint32_t key) override
    {
        note("key " + std::to_string(key));
        return true;
    }
    bool onChar(char16_t c) override
    {
        // The cast keeps the log readable for ASCII only, which is all the tests send.
        note(std::string("char ") + static_cast<char>(c));
        return true;
    }
    void onKillFocus(WindowMouse*) override { note("killfocus"); }
    void onKeyHoldEnd() override { note("holdend"); }
    void onMouseWheel(int32_t, int32_t, int16_t delta) override { note("wheel " + std::to_string(delta)); }
    bool onFileDragOver(int32_t, int32_t, Window::FileDropRecord& r) override
    {
        note("over " + std::to_string(r.files.size()));
        return true;
    }
    bool onFileDrop(int32_t, int32_t, Window::FileDropRecord& r) override
    {
        note("drop " + System::WideToUtf8(r.files.at(0)));
        return true;
    }
    void onFileDragLeave() override { note("dragleave"); }

    Rect area;
    // A reference to the fixture's vector, so calls to different probes stay in one common order;
    // the vector has to outlive the probe.
    std::vector<std::string>& log;
    std::string name;
    bool drags = false;
    bool leaveOnEnter = false;
};

// Like a timeline row: a press selects and keeps the selection while Ctrl may follow.
struct HoldingProbe : Probe {
    using Probe::Probe;
    void onLButtonDown(int32_t x, int32_t y) override
    {
        Probe::onLButtonDown(x, y);
        mouseService->setKeyHold(this, Platform::VirtualKey::kControl);
    }
};

class DispatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Platform::TopWindow::Handlers handlers;
        // The window is looked up for each message because the member is assigned only after the
        // constructor below has returned.
        handlers.input = [this](const Platform::InputMessage& m) { return mouse->dispatchMessage(window.get(), m); };
        window = std::make_unique<Platform::TopWindow>(u"test", Platform::TopWindow::Geometry{0, 0, 400, 300, false},
            Platform::TopWindow::Style::Main, std::move(handlers));
        window->widget()->resize(400, 300);
        window->show();
        // Replaces the service's time source, so a test steps past the double-click or burst time
        // by adding to clock instead of waiting.
        mouse->setClock([this] { return clock; });
    }
    void TearDown() override
    {
        // The probes go first, while the window they were registered with still exists.
        probes.clear();
        window.reset();
    }
    Probe& probe(Rect r, int32_t depth, const std::string& name)
    {
        // Each probe is held by pointer, so references returned earlier stay valid when the vector
        // grows.
        probes.push_back(std::make_unique<Probe>(window.get(), r, depth, log, name));
        return *probes.back();
    }
    // Moves that belong to a drag use the default left button; plain pointer moves pass
    // Qt::NoButton.
    void mouseEvent(QEvent::Type type, int x, int y, Qt::MouseButton button = Qt::LeftButton)
    {
        sendMouse(window->widget(), type, x, y, button);
    }
    void click(int x, int y, Qt::MouseButton button = Qt::LeftButton)
    {
        mouseEvent(QEvent::MouseButtonPress, x, y, button);
        mouseEvent(QEvent::MouseButtonRelease, x, y, button);
    }
    void key(QEvent::Type type, int qtKey, Qt::KeyboardModifiers modifiers, bool repeat, const QString& text = {})
    {
        QKeyEvent e(type, qtKey, modifiers, text, repeat);
        // sendEvent delivers at once, so the log can be read right after the call, except for what
        // the service itself puts off, such as key repeats.
        QCoreApplication::sendEvent(window->widget(), &e);
    }

    // Declared first and therefore destroyed last, because the window's handler calls into it.
    System::ServiceHolder<Window::WindowMouseService> mouse;
    std::unique_ptr<Platform::TopWindow> window;
    std::vector<std::unique_ptr<Probe>> probes;
    std::vector<std::string> log;
    int64_t clock = 1000;
};

} // namespace

TEST_F(DispatchTest, DeeperObjectsWinThenTheNearerCentreAndADisabledObjectBlocks)
{
    probe({0, 0, 100, 100}, 1, "a");
    probe({50, 0, 100, 100}, 1, "b");
    Probe& c = probe({0, 0, 20, 20}, 2, "c");
    // The centres are at x 50 for a and 100 for b. At 60 the distances are 10 and 40, so a wins;
    // at 90 they are 40 and 10, so b does.
    EXPECT_EQ(mouse->hitTest(window.get(), 60, 50)->rect, &probes[0]->area);
    // Each query here that finds an object is paired with releaseBusy; the one that returns null
    // is not.
    mouse->releaseBusy();
    EXPECT_EQ(mouse->hitTest(window.get(), 90, 50)->rect, &probes[1]->area);
    mouse->releaseBusy();
    EXPECT_EQ(mouse->hitTest(window.get(), 10, 10), &c);
    mouse->releaseBusy();
    c.enabled = false;
    // Disabled, c still covers the point and hides a beneath it. Once invisible it no longer
    // counts, and a is found again.
    EXPECT_EQ(mouse->hitTest(window.get(), 10, 10), nullptr);
    c.visible = false;
    EXPECT_EQ(mouse->hitTest(window.get(), 10, 10), probes[0].get());
    mouse->releaseBusy();
}

TEST_F(DispatchTest, ThePressedObjectTakesEveryEventUntilTheReleaseOrTheLossOfTheMouse)
{
    Probe& a = probe({0, 0, 100, 100}, 1, "a");
    probe({100, 0, 100, 100}, 1, "b");
    a.drags = true;
    mouseEvent(QEvent::MouseMove, 10, 10, Qt::NoButton);
    mouseEvent(QEvent::MouseButtonPress, 10, 10);
    // Within the drag distance and the double-click time nothing moves yet.
    mouseEvent(QEvent::MouseMove, 12, 10);
    clock += 600;
    // The pointer is now over b, but a holds the press, so b must log nothing.
    mouseEvent(QEvent::MouseMove, 150, 10);
    mouseEvent(QEvent::MouseButtonRelease, 150, 10);
    // The drag reports 150, the pointer's own x, and not the 140 travelled since the press,
    // because the probe passes 0, 0 to beginDrag.
    EXPECT_EQ(log, (std::vector<std::string>{"a:enter", "a:move 10,10", "a:down", "a:drag 150", "a:up", "a:release"}));
    // The hold lost without a release (another window took the mouse).
    log.clear();
    // Enough time passes that the next press cannot pair with the earlier one as a double click.
    clock += 1000;
    mouseEvent(QEvent::MouseButtonPress, 20, 20);
    // Capture is given up with no button release, so onRelease must come without onLButtonUp.
    window->releaseCapture();
    EXPECT_EQ(log.back(), "a:release");
    EXPECT_EQ(mouse->pressedObject, nullptr);
}

// Without a window manager X activates a window only after the press that asked for it.
// The program hears of the activation before the press, as where the manager activates on
// the press, and once: the late activation must not end the hold the press has just taken.
TEST_F(DispatchTest, APressOnAnInactiveWindowIsAnActivationFirstAndKeepsItsDrag)
{
    HoldingProbe a(window.get(), {0, 0, 100, 100}, 1, log, "a");
    a.drags = true;
    // Takes activation away first, so that the press below lands on an inactive window.
    QApplication::setActiveWindow(nullptr);
    ASSERT_FALSE(window->isActive());
    mouseEvent(QEvent::MouseMove, 10, 10, Qt::NoButton);
    mouseEvent(QEvent::MouseButtonPress, 10, 10);
    // Stands in for the late activation, between the press and the first drag move.
    QApplication::setActiveWindow(window->widget());
    ASSERT_TRUE(window->isActive());
    clock += 600;
    mouseEvent(QEvent::MouseMove, 60, 10);
    mouseEvent(QEvent::MouseButtonRelease, 60, 10);
    // The release comes last, after the drag; an activation that ended the hold would put it right
    // behind the press.
    EXPECT_EQ(log, (std::vector<std::string>{"a:enter", "a:move 10,10", "a:down", "a:drag 60", "a:up", "a:release"}));
    // The key hold set during the press also survives the activation and the button release.
    EXPECT_EQ(mouse->keyHoldObject(), &a);
    mouse->setKeyHold(nullptr, 0);
}

TEST_F(DispatchTest, ADoubleClickIsASecondPressOnTheSamePointInTime)
{
    probe({0, 0, 100, 100}, 1, "a");
    click(10, 10);
    clock += 100;
    click(10, 10);
    clock += 100;
    // Soon enough, but one pixel away, so this is a single press. The last click repeats the point
    // but comes too late, which makes it single as well.
    click(11, 10);
    clock += 1000;
    click(11, 10);
    std::vector<std::string> presses;
    for (const auto& l : log)
        if (l == "a:down" || l == "a:double")
            presses.push_back(l);
    EXPECT_EQ(presses, (std::vector<std::string>{"a:down", "a:double", "a:down", "a:down"}));
}

TEST_F(DispatchTest, AnObjectGoneDuringAnEventReceivesNothingMoreAndLeavesNoSlot)
{
    Probe& a = probe({0, 0, 100, 100}, 1, "a");
    a.leaveOnEnter = true;
    mouseEvent(QEvent::MouseMove, 10, 10, Qt::NoButton);
    // A move normally logs enter and then move; here the object is gone after enter, so the move
    // has no receiver.
    EXPECT_EQ(log, std::vector<std::string>{"a:enter"});
    EXPECT_EQ(mouse->hover, nullptr);

    Probe& b = probe({100, 0, 100, 100}, 1, "b");
    b.drags = true;
    // The move makes b the hovered object and the press makes it the pressed one; with focus and
    // key hold added below, b sits in all four slots when it is destroyed.
    mouseEvent(QEvent::MouseMove, 150, 10, Qt::NoButton);
    mouseEvent(QEvent::MouseButtonPress, 150, 10);
    mouse->setFocus(&b);
    mouse->setKeyHold(&b, Window::WindowMouseService::kHoldWhileFocused);
    probes.pop_back();
    EXPECT_EQ(mouse->pressedObject, nullptr);
    EXPECT_EQ(mouse->hover, nullptr);
    EXPECT_EQ(mouse->focus, nullptr);
    EXPECT_EQ(mouse->keyHold, nullptr);
    // No check follows: the events only have to pass without reaching the destroyed probe.
    mouseEvent(QEvent::MouseMove, 160, 10);
    mouseEvent(QEvent::MouseButtonRelease, 160, 10);
}

TEST_F(DispatchTest, TheContextMenuFollowsARightReleaseThatNoObjectTook)
{
    Probe& a = probe({0, 0, 100, 100}, 1, "a");
    a.acceptsRightButton = a.acceptsContextMenu = true;
    mouseEvent(QEvent::MouseMove, 10, 10, Qt::NoButton);
    click(10, 10, Qt::RightButton);
    // The press was not taken (no drag), so the release reaches nobody and the menu follows.
    EXPECT_EQ(log, (std::vector<std::string>{"a:enter", "a:move 10,10", "a:rdown", "a:menu"}));
    // A right press that takes the focus from a text field brings no menu.
    Probe& field = probe({200, 0, 100, 100}, 1, "field");
    // The focus must be on another object before the right press, since losing it there is what
    // suppresses the menu.
    mouse->setFocus(&field);
    log.clear();
    clock += 1000;
    click(10, 10, Qt::RightButton);
    EXPECT_EQ(std::count(log.begin(), log.end(), "a:menu"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "field:killfocus"), 1);
}

TEST_F(DispatchTest, KeyRepeatsQueuedBehindASlowHandlerArriveOnce)
{
    Probe& field = probe({0, 0, 100, 100}, 1, "field");
    mouse->setFocus(&field);
    key(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, false);
    for (int i = 0; i < 4; ++i)
        key(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, true);
    QCoreApplication::processEvents();
    // One call is for the press and one for the four repeats, which are merged until the event
    // queue runs. Passing each on would give 5.
    EXPECT_EQ(std::count(log.begin(), log.end(), "field:key 39"), 2);
    key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, false, "a");
    // A key with text arrives twice, first as its virtual key 65 and then as the character.
    EXPECT_EQ(log.back(), "field:char a");
    EXPECT_EQ(log[log.size() - 2], "field:key 65");
}

TEST_F(DispatchTest, AltShortcutsComeBeforeTheMenuBar)
{
    std::vector<uint32_t> shortcuts;
    mouse->setShortcutHandler([&](uint32_t k) {
        shortcuts.push_back(k);
        // Only F is claimed as a shortcut; every other key is recorded but left alone.
        return k == 0x46;
    });
    QKeyEvent overrideEvent(QEvent::ShortcutOverride, Qt::Key_F, Qt::AltModifier, "f");
    // The event starts out ignored, so an accepted state afterwards can only come from the window.
    // Accepting it makes Qt deliver the key as an ordinary press instead of giving it to a menu.
    overrideEvent.ignore();
    QCoreApplication::sendEvent(window->widget(), &overrideEvent);
    EXPECT_TRUE(overrideEvent.isAccepted());
    key(QEvent::KeyPress, Qt::Key_F, Qt::AltModifier, false, "f");
    // The override query and the press belong to one keystroke, so the handler must have run only
    // once for both.
    EXPECT_EQ(shortcuts, std::vector<uint32_t>{0x46});
    // Without a shortcut of the program the menu bar may have the key.
    QKeyEvent other(QEvent::ShortcutOverride, Qt::Key_E, Qt::AltModifier, "e");
    other.ignore();
    QCoreApplication::sendEvent(window->widget(), &other);
    EXPECT_FALSE(other.isAccepted());
    key(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier, false);
}

TEST_F(DispatchTest, HoverComesOnceAfterThePointerRests)
{
    probe({0, 0, 100, 100}, 1, "a");
    mouseEvent(QEvent::MouseMove, 10, 10, Qt::NoButton);
    QElapsedTimer waited;
    waited.start();
    // Hover waits in real time, not on the fixture's clock, so the loop pumps events until it is
    // logged and gives up after five seconds.
    while (std::count(log.begin(), log.end(), "a:hover") == 0 && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(std::count(log.begin(), log.end(), "a:hover"), 1);
    // A tip shown on hover until the next move goes when the pointer leaves the window.
    Window::ToolTips::showAtCursor(u"tip", -1);
    ASSERT_TRUE(Window::ToolTips::isVisible());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(window->widget(), &leave);
    EXPECT_EQ(log.back(), "a:leave");
    EXPECT_FALSE(Window::ToolTips::isVisible());
}

TEST_F(DispatchTest, WheelBurstsStayWithTheirObjectAndLargeDeltasNeverWrap)
{
    Probe& a = probe({0, 0, 100, 100}, 1, "a");
    Probe& b = probe({100, 0, 100, 100}, 1, "b");
    a.acceptsWheelEvents = b.acceptsWheelEvents = true;
    auto wheel = [&](int x, int delta) {
        QWheelEvent e(QPointF(x, 10), window->widget()->mapToGlobal(QPointF(x, 10)), QPoint(), QPoint(0, delta),
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window->widget(), &e);
    };
    wheel(10, 120);
    clock += 50;
    wheel(150, 120); // still the burst of a: b does not take it
    clock += 1000;
    wheel(150, 120);
    // The turn at 150 during the burst is dropped altogether: it is neither redirected to a nor
    // counted for b, which logs only the later one.
    EXPECT_EQ(log, (std::vector<std::string>{"a:wheel 120", "b:wheel 120"}));
    log.clear();
    clock += 1000;
    // The callback takes a 16-bit delta with a maximum of 32767, so this turn has to arrive in at
    // least four calls. Cast in one piece, it would come out as -31072.
    wheel(150, 100000);
    int64_t sum = 0;
    // Adds up the numbers behind the space in each entry, so the check does not depend on how the
    // turn was split.
    for (const auto& l : log)
        sum += std::stoll(l.substr(l.find(' ') + 1));
    EXPECT_EQ(sum, 100000);
}

TEST_F(DispatchTest, LocalFilesDragOntoObjectsThatTakeThemAndInputMethodTextReachesTheFocus)
{
    Probe& target = probe({0, 0, 100, 100}, 1, "target");
    probe({100, 0, 100, 100}, 1, "other");
    target.acceptsFileDrop = true;
    QMimeData data;
    // Only the first URL is a local file, which is why the log counts one file and not two.
    data.setUrls({QUrl::fromLocalFile("/tmp/clip.mp4"), QUrl("http://example.invalid/x.mp4")});
    auto send = [&](QEvent::Type type, int x) {
        QDragMoveEvent e(QPoint(x, 10), Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier, type);
        // Cleared so that the result shows whether the window accepted the event.
        e.ignore();
        QCoreApplication::sendEvent(window->widget(), &e);
        return e.isAccepted();
    };
    EXPECT_TRUE(send(QEvent::DragEnter, 10));
    EXPECT_FALSE(send(QEvent::DragMove, 150)); // nobody there takes files
    EXPECT_TRUE(send(QEvent::DragMove, 20));
    QDropEvent drop(QPointF(20, 10), Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window->widget(), &drop);
    // The drop ends the drag: its target is left after it.
    EXPECT_EQ(log, (std::vector<std::string>{"target:over 1", "target:dragleave", "target:over 1",
                       "target:drop /tmp/clip.mp4", "target:dragleave"}));

    log.clear();
    mouse->setFocus(&target);
    QInputMethodEvent ime;
    ime.setCommitString("ok");
    QCoreApplication::sendEvent(window->widget(), &ime);
    // Committed text reaches the focused object one character at a time, with no key callback
    // before it.
    EXPECT_EQ(log, (std::vector<std::string>{"target:char o", "target:char k"}));
}

TEST(KeyMapTest, KeysMapToTheStoredVirtualKeysOnUsAndJisKeyboards)
{
    using Platform::KeyboardLayout;
    // One row holds a key code and the virtual key expected on each layout. Code 38 gives 0x41 on
    // both, while code 21 gives 0xBB on the US layout and 0xDE on the JIS one.
    struct Case {
        uint32_t keyCode;
        uint32_t us, jis;
    };
    const Case cases[] = {
        {38, 0x41, 0x41}, {10, 0x31, 0x31}, {67, 0x70, 0x70}, {113, 0x25, 0x25}, {119, 0x2E, 0x2E},
        {21, 0xBB, 0xDE}, {34, 0xDB, 0xC0}, {47, 0xBA, 0xBB}, {48, 0xDE, 0xBA}, {51, 0xDC, 0xDD},
        {97, 0xE2, 0xE2}, {132, 0xDC, 0xDC}, {90, 0x60, 0x60}, {106, 0x6F, 0x6F},
    };
    for (const Case& c : cases) {
        // The key code is added to the message because a failure inside the loop would not tell
        // which row it came from.
        EXPECT_EQ(Platform::virtualKeyFromKeyCode(c.keyCode, KeyboardLayout::Us), c.us) << c.keyCode;
        EXPECT_EQ(Platform::virtualKeyFromKeyCode(c.keyCode, KeyboardLayout::Jis), c.jis) << c.keyCode;
    }
    // Without a key code: shifted symbols name their key.
    EXPECT_EQ(Platform::virtualKeyFromSymbol(Qt::Key_Exclam, false, KeyboardLayout::Us), 0x31u);
    EXPECT_EQ(Platform::virtualKeyFromSymbol(Qt::Key_At, false, KeyboardLayout::Jis), 0xC0u);
    // With the flag set, 5 means the numeric pad's key, 0x65, and not the one in the digit row.
    EXPECT_EQ(Platform::virtualKeyFromSymbol(Qt::Key_5, true, KeyboardLayout::Us), 0x65u);
    EXPECT_EQ(Platform::virtualKeyFromSymbol(Qt::Key_S, false, KeyboardLayout::Us), 0x53u);
}
