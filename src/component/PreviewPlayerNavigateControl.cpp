/*
 * Builds the transport bar under the preview and keeps it in step with the scene. Clicks go out to
 * the player, the edit service or the edit commands, and changes come back as events that lead to
 * update(), updateButtons() or showPlaying(). The scene holds the real cursor, ranges and focus
 * object; the shown values here are only a cache, compared on each update() so that an event that
 * changes nothing visible costs no repaint. The listeners capture this, so they are registered in
 * the constructor and removed in the destructor.
 */
#include "component/PreviewPlayerNavigateControl.h"

#include <algorithm>
#include <vector>

#include "component/EditComponent.h"
#include "component/PopupEntries.h"
#include "component/PreviewEditComponent.h"
#include "component/TimeCounterControl.h"
#include "component/VolumeButtonControl.h"
#include "component/ZoomButtonControl.h"
#include "control/ButtonControl.h"
#include "control/ControlDraw.h"
#include "control/IconShapes.h"
#include "control/TrackBarControl.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "render/MoviePlayer.h"
#include "system/Singleton.h"
#include "window/StyleBrushTable.h"

namespace Component {

namespace {

using Shape = Media::RenderTarget::IconShape;
using Lines = std::vector<Media::RenderTarget::IconLine>;
const std::array<Platform::DrawPoint, 3> kPlayTriangle{{{0.3f, 0.2f}, {0.3f, 0.8f}, {0.8f, 0.5f}}};
const Lines kPauseLines{{0.35f, 0.25f, 0.35f, 0.75f, 0.15f}, {0.65f, 0.25f, 0.65f, 0.75f, 0.15f}};
const Platform::DrawRect kStopSquare{0.28f, 0.28f, 0.72f, 0.72f};
const std::array<Platform::DrawPoint, 3> kBackTriangle{{{0.7f, 0.2f}, {0.7f, 0.8f}, {0.3f, 0.5f}}};
const std::array<Platform::DrawPoint, 3> kForwardTriangle{{{0.3f, 0.2f}, {0.3f, 0.8f}, {0.7f, 0.5f}}};
const Lines kBackBar{{0.25f, 0.2f, 0.25f, 0.8f, 0.1f}};
const Lines kForwardBar{{0.75f, 0.2f, 0.75f, 0.8f, 0.1f}};
const Lines kStartBracket{{0.35f, 0.2f, 0.35f, 0.8f, 0.1f}, {0.35f, 0.2f, 0.65f, 0.2f, 0.1f}, {0.35f, 0.8f, 0.65f, 0.8f, 0.1f}};
const Lines kEndBracket{{0.65f, 0.2f, 0.65f, 0.8f, 0.1f}, {0.35f, 0.2f, 0.65f, 0.2f, 0.1f}, {0.35f, 0.8f, 0.65f, 0.8f, 0.1f}};

// A shape points at its triangle, square or lines instead of holding them, and the buttons in turn
// keep a pointer to the shape. All of these therefore need to live as long as the program, not
// just as long as the constructor.
const Shape kPlayShape{&kPlayTriangle, nullptr, nullptr};
const Shape kPauseShape{nullptr, nullptr, &kPauseLines};
const Shape kStopShape{nullptr, &kStopSquare, nullptr};
const Shape kPrevFrameShape{&kBackTriangle, nullptr, nullptr};
const Shape kNextFrameShape{&kForwardTriangle, nullptr, nullptr};
const Shape kPrevSectionShape{&kBackTriangle, nullptr, &kBackBar};
const Shape kNextSectionShape{&kForwardTriangle, nullptr, &kForwardBar};
const Shape kRangeStartShape{nullptr, nullptr, &kStartBracket};
const Shape kRangeEndShape{nullptr, nullptr, &kEndBracket};

} // namespace

PlayerNavigateControl::PlayerNavigateControl(Window::ControlContainer& parent, PreviewEditComponent& owner)
    : WindowControlRenderTarget(parent, 0, 0, 0, 0), owner(owner), height(owner.playerControlHeight)
{
    const int32_t h = height;
    const int32_t counterWidth = TimeCounterControl::preferredWidth();
    timeCounter = std::make_unique<TimeCounterControl>(*this, 6, counterWidth);
    // The seek bar is a child of the parent, not of this bar, which is why its y is -h where the
    // bar's own children use 6 or 10. The bar still owns it and paints it from draw() and
    // update().
    seek = std::make_unique<Control::TrackBarControl>(parent, 6 + counterWidth + 8, -h, -(6 + 10 * h - 76), h);
    // The constructor's parameter is also called owner and is not captured, so the member has to
    // be reached through this.
    seek->onPosition = [this](Control::TrackBarControl&, int32_t position) {
        this->owner.edit->setCurrentFrame(position);
    };
    struct ButtonKind {
        const Shape* shape;
        const char16_t* tip;
        bool repeat;
    };
    // The rows follow the order of the Button enum, as do the actions below and the states in
    // updateButtons(); a new button needs its entry at the same place in all three.
    static const ButtonKind kButtonKinds[kButtonCount] = {
        {&kPlayShape, u"プレビュー再生", false},
        {&kStopShape, u"プレビュー停止", false},
        {&kPrevFrameShape, u"前のフレームに移動", true},
        {&kNextFrameShape, u"次のフレームに移動", true},
        {&kPrevSectionShape, u"前のセクションに移動", false},
        {&kNextSectionShape, u"次のセクションに移動", false},
        {&kRangeStartShape, u"範囲選択の開始フレームに設定", false},
        {&kRangeEndShape, u"範囲選択の終了フレームに設定", false},
    };
    // With h = 40 box is -324 and the step is 34, so the buttons start at -324, -290 and so on up
    // to -86. Each is 28 wide, which leaves 6 between neighbours.
    const int32_t box = -(6 + 10 * h - 82);
    for (size_t k = 0; k < kButtonCount; ++k) {
        const int32_t x = box + int32_t(k) * (h - 6);
        if (kButtonKinds[k].repeat)
            buttons[k] = std::make_unique<Control::RepeatClickButtonControl>(*this, x, 6, h - 12, -6);
        else
            buttons[k] = std::make_unique<Control::IconButtonControl>(*this, x, 6, h - 12, -6);
        buttons[k]->glyph = kButtonKinds[k].shape;
        buttons[k]->toolTip = kButtonKinds[k].tip;
        // A button repainted alone (the play button as its sign changes) clears the bar's
        // ground under itself first, or the sign before stays beneath the new one.
        buttons[k]->background = &brush(Window::StyleBrushTable::kBackground);
    }
    Edit::EditService* edit = owner.edit;
    using Action = Control::ButtonControl::Action;
    // The two frame steps read the cursor when they run, not when they are built, so each repeat
    // of a held button moves on from the current frame.
    const Action actions[kButtonCount] = {
        [this](Control::ButtonControl&) { playOrPause(); },
        [this](Control::ButtonControl&) { stop(); },
        [edit](Control::ButtonControl&) { edit->setCurrentFrame(edit->getCurrentScene()->cursorFrame - 1); },
        [edit](Control::ButtonControl&) { edit->setCurrentFrame(edit->getCurrentScene()->cursorFrame + 1); },
        [](Control::ButtonControl&) { Edit::EditCommand::moveToPrevSectionPoint(); },
        [](Control::ButtonControl&) { Edit::EditCommand::moveToNextSectionPoint(); },
        [this](Control::ButtonControl&) { setRangeStart(); },
        [this](Control::ButtonControl&) { setRangeEnd(); },
    };
    for (size_t k = 0; k < kButtonCount; ++k)
        buttons[k]->action = actions[k];
    // This continues the button row: for h = 40, right is 46 and volume starts at -52, exactly one
    // step of 34 after the last button at -86. Volume and zoom then take 23 each and end 6 short
    // of the edge.
    const int32_t right = 2 * h - 34, half = right / 2;
    volume = std::make_unique<VolulmeButtonControl>(*this, owner, -(6 + right), 10, half, -10);
    zoom = std::make_unique<ZoomButtonControl>(*this, owner, -(6 + right) + half, 10, right - half, -10);
    acceptsContextMenu = true;

    // The sign is changed separately because update() does not touch it. The update() after it is
    // needed since the frame source and the visible band both depend on whether the scene is
    // playing.
    eventService->addListener<Event::kPlaybackChanged>(this, [this](bool playing) {
        showPlaying(playing);
        update();
    });
    eventService->addListener<Event::kVisibleRangeChanged>(this, [this](int, int) { update(); });
    eventService->addListener<Event::kFrameRangeChanged>(this, [this](int, int) { update(); });
    eventService->addListener<Event::kFrameChanged>(this, [this](int) { update(); });
    eventService->addListener<Event::kObjectsChanged>(this, [this](const Event::ObjectRef&) { update(); });
    eventService->addListener<Event::kSceneChanged>(this, [this](int) { update(); });
    // A new focus object changes none of the values update() compares, so update() could return
    // early; the buttons are refreshed directly.
    eventService->addListener<Event::kFocusObjectChanged>(this, [this](const Event::ObjectRef&) { updateButtons(); });
    // A pane made again (floated or docked) hears of no change until the next one: the bar
    // shows the scene's frame, ranges and buttons from the start.
    if (edit && edit->getCurrentScene()) {
        update();
        updateButtons();
    }
    // Nor of a playback already running: the play button shows the pause sign from the start.
    if (auto* p = owner.player(); p && p->isPlaying())
        showPlaying(true);
}

PlayerNavigateControl::~PlayerNavigateControl()
{
    // The listeners hold this, so an event fired after destruction would reach a dead bar without
    // this call.
    eventService->removeListeners(this);
}

void PlayerNavigateControl::updateLayout()
{
    WindowControlRenderTarget::updateLayout();
}

void PlayerNavigateControl::drawParts(std::initializer_list<Window::WindowControl*> list)
{
    // Events arrive whether or not the bar can be drawn. The new state is already stored by then,
    // so skipping the paint loses nothing: the next full draw() shows it.
    if (!Control::isDrawable(*this))
        return;
    owner.drawControls(list);
}

void PlayerNavigateControl::draw()
{
    {
        // The inner block ends the scope before the children draw, and an empty scope skips the
        // children as well.
        Control::ControlScope scope(*this);
        if (scope.empty())
            return;
        fillRectangle(0, 0, fullRect.width, fullRect.height, brush(Window::StyleBrushTable::kBackground));
    }
    timeCounter->draw();
    seek->draw();
    for (auto& b : buttons)
        b->draw();
    volume->draw();
    zoom->draw();
}

void PlayerNavigateControl::update()
{
    auto& s = owner.scene();
    const bool playing = s.playing;
    // The lower bound of 0 keeps the clamps below valid, since std::clamp needs its low limit to
    // be no greater than its high one.
    const int32_t last = std::max(0, s.lastFrame);
    const int32_t frame = std::clamp(playing ? s.playFrame.load() : s.cursorFrame, 0, last);
    const int32_t first = playing ? 0 : std::clamp(s.displayFrame, 0, last);
    // The band is cut at the last frame: with last = 100, displayFrame = 80 and an offset of 50,
    // first is 80 and count is 20, not 50. During playback both are 0.
    const int32_t count = playing ? 0 : std::clamp(s.displayFrame + s.displayFrameOffset, first, last) - first;
    const int32_t start = s.rangeStart, end = s.rangeEnd;
    // The range ends are compared as stored, before clamping. The first call always gets past this
    // test, because shownFrame starts at -1 and frame is never below 0.
    if (frame == shownFrame && last == shownLast && first == shownFirst && count == shownCount && start == shownStart
        && end == shownEnd)
        return;
    shownFrame = frame;
    shownLast = last;
    shownFirst = first;
    shownCount = count;
    shownStart = start;
    shownEnd = end;
    seek->setTotal(last);
    seek->setPosition(frame);
    // The timeline's visible span is the marked band over the bar; the frame range selection
    // lies over the groove in the colour the ruler gives it.
    seek->setSelectRange(first, first + count);
    // A negative end means no selection, given to the seek bar as 0 to 0. Otherwise both ends are
    // held within the scene: with last = 100, a range of 90 to 150 shows as 90 to 100.
    if (start >= 0 && end >= 0)
        seek->setSubRange(std::clamp(start, 0, last), std::clamp(std::max(end, start), 0, last));
    else
        seek->setSubRange(0, 0);
    timeCounter->frame = frame;
    timeCounter->rate = s.videoRate;
    timeCounter->scale = s.videoScale;
    drawParts({seek.get(), timeCounter.get()});
    // Whether the frame steps and section jumps are possible depends on the cursor and the last
    // frame, so they are checked again after each change.
    updateButtons();
}

void PlayerNavigateControl::showPlaying(bool playing)
{
    auto& play = *buttons[kPlay];
    play.glyph = playing ? &kPauseShape : &kPlayShape;
    play.toolTip = playing ? u"プレビュー一時停止" : u"プレビュー再生";
    // Only this button is repainted, which is why each button has a background brush of its own.
    drawParts({&play});
}

void PlayerNavigateControl::updateButtons()
{
    auto& s = owner.scene();
    const int32_t f = s.cursorFrame;
    const auto& focus = s.focusObject;
    // A section jump needs a focus object that reaches beyond the cursor on that side. For an
    // object from 10 to 50 with the cursor at 10, the jump back is disabled and the jump forward
    // enabled.
    const bool states[kButtonCount] = {true, true, f != 0, f != s.lastFrame, focus && focus->start < f,
        focus && focus->end > f, true, true};
    // Only buttons whose state flips are collected and painted, so moving the cursor through the
    // middle of a scene repaints none of them.
    std::vector<Window::WindowControl*> changed;
    for (size_t k = 0; k < kButtonCount; ++k) {
        if (buttons[k]->enabled == states[k])
            continue;
        buttons[k]->enabled = states[k];
        changed.push_back(buttons[k].get());
    }
    for (auto* c : changed)
        drawParts({c});
}

void PlayerNavigateControl::playOrPause()
{
    auto* p = owner.player();
    if (!p)
        return;
    // The argument of stop() tells a pause (false) from a full stop (true), as the context menu
    // entries below show.
    if (p->isPlaying())
        p->stop(false);
    else
        p->play(false);
}

void PlayerNavigateControl::stop()
{
    if (auto* p = owner.player())
        p->stop(true);
}

void PlayerNavigateControl::setRange(int32_t start, int32_t end)
{
    auto& s = owner.scene();
    if (start == s.rangeStart && end == s.rangeEnd)
        return;
    // The scene is written before the timeline and the listeners are told, because they read the
    // range from it. This bar is itself a listener, so its seek bar follows through update(). A
    // pair of -1 clears the selection.
    s.rangeStart = start;
    s.rangeEnd = end;
    if (auto* timeline = System::Singleton<EditComponent>::get())
        timeline->refresh(-1);
    eventService->fireListeners(Event::kFrameRangeChanged, start, end);
}

void PlayerNavigateControl::setRangeStart()
{
    auto& s = owner.scene();
    const int32_t f = s.cursorFrame;
    // An end before the cursor is replaced by the last frame. With the cursor at 50 and a last
    // frame of 100, an end of 80 gives 50 to 80, while an end of 30 gives 50 to 100.
    int32_t end = s.rangeEnd >= 0 && s.rangeEnd >= f ? s.rangeEnd : s.lastFrame;
    int32_t start = f;
    // This happens when the cursor lies past the last frame: cursor 120 and last frame 100 give
    // 100 to 120.
    if (end < start)
        std::swap(start, end);
    setRange(start, end);
}

void PlayerNavigateControl::setRangeEnd()
{
    auto& s = owner.scene();
    const int32_t f = s.cursorFrame;
    // A start after the cursor, or none, falls back to frame 0: with the cursor at 50, a start of
    // 20 gives 20 to 50 and a start of 70 gives 0 to 50.
    const int32_t start = s.rangeStart >= 0 && s.rangeStart <= f ? s.rangeStart : 0;
    setRange(start, f);
}

void PlayerNavigateControl::onContextMenu(int32_t, int32_t)
{
    // The player may be null. The entries that use p are enabled only when it exists, since
    // playing is false without it, so their actions need no test of their own.
    auto* p = owner.player();
    const bool playing = p && p->isPlaying();
    auto& s = owner.scene();
    std::vector<Window::MenuEntry> menu;
    menu.push_back(menuItem(u"再生", [p] { p->play(false); }, p && !playing));
    menu.push_back(menuItem(u"一時停止", [p] { p->stop(false); }, playing));
    menu.push_back(menuItem(u"停止", [p] { p->stop(true); }, playing));
    menu.push_back(Window::MenuEntry::line());
    menu.push_back(menuItem(u"再生バッファの最大まで取得して再生", [p] { p->play(true); }, p && !playing));
    menu.push_back(Window::MenuEntry::line());
    menu.push_back(menuItem(u"指定時間に移動", [] { Edit::EditCommand::jumpToTime(); }));
    menu.push_back(menuItem(u"フレーム範囲選択を解除", [this] { setRange(-1, -1); }, s.rangeStart >= 0 && s.rangeEnd >= 0));
    showPopup(menu);
}

} // namespace Component
