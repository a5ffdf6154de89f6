/*
 * Builds the timeline pane's controls, keeps scroll position, zoom and cursor within the bounds of
 * the current scene, and repaints the parts a change touches. The position is stored in the scene,
 * while the pane holds what it derives from it: visible counts, scroll ranges and the cursor last
 * drawn. Scroll bars, the zoom gauge and events lead to setDisplayLayer, setDisplayFrame and
 * setZoom, which update state but do not draw the pane; the caller then paints through redraw or
 * drawControls. drawnCursor ties cursor moves to their event, so a frame already painted is not
 * painted twice.
 */
#include "component/EditComponent.h"

#include <algorithm>

#include "component/EditLayerHeaderControl.h"
#include "component/EditLayerObjectControl.h"
#include "component/PopupEntries.h"
#include "component/TimeGaugeControl.h"
#include "control/ControlDraw.h"
#include "control/DisplayControls.h"
#include "control/ScrollBarControl.h"
#include "control/TextButtonControl.h"
#include "control/TrackBarControl.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "platform/ui/InputMessage.h"
#include "platform/ui/KeyMap.h"
#include "platform/ui/TopWindow.h"
#include "render/RenderTaskType.h"
#include "system/Singleton.h"
#include "system/SettingService.h"
#include "system/StyleMetrics.h"
#include "window/Menu.h"
#include "window/StyleBrushTable.h"
#include "window/WindowService.h"

namespace Component {

namespace {

// Dereferences the setting service without a test, so that service must exist before the pane is
// constructed.
int32_t requiredLayout(const char* key)
{
    return Setting::SettingService::get()->layout().findValue(key).toInt();
}

} // namespace

// The current scene's name; a click chooses another scene, a right click opens the scene
// commands, hovering shows the scene's information.
class EditComponent::SceneButtonControl : public Control::TextButtonControl {
public:
    SceneButtonControl(Window::WindowControl& parent, EditComponent& owner)
        : TextButtonControl(parent, 0, 2, -3, -4), owner(owner)
    {
        align = kCentreEllipsis;
        acceptsContextMenu = true;
        action = [this](ButtonControl&) { chooseScene(); };
    }
    void onContextMenu(int32_t, int32_t) override
    {
        std::vector<Window::MenuEntry> entries;
        EntryMenuTarget target(entries);
        owner.edit->buildSceneMenu(owner.scene(), target);
        showPopup(entries);
    }
    void onMouseHover() override { Edit::Scene::showInfo(owner.scene()); }

private:
    void chooseScene()
    {
        std::vector<Window::MenuEntry> entries;
        Edit::EditService* edit = owner.edit;
        const int32_t current = owner.scene().id;
        for (const auto& scene : edit->getProject().getScenes()) {
            const int32_t id = scene->id;
            Window::MenuEntry e;
            e.text = Window::menuLiteral(scene->name);
            e.radio = true;
            e.checked = id == current;
            // Captures the service pointer and the id by value, so the action depends on neither
            // the loop variable nor the button.
            e.action = [edit, id] { edit->updateScene(id); };
            entries.push_back(std::move(e));
        }
        showPopup(entries);
    }
    EditComponent& owner;
};

EditComponent::EditComponent()
    : WindowClientRenderTarget(u"レイヤー編集", "Window.edit", System::StartupTables::timelinePlacement,
          Window::WindowClient::kDetachable),
      edit(Edit::EditService::get())
{
    // Each entry's last number equals the member's initial value in the class; keep the two in
    // step when adding an option.
    static constexpr System::Config::IntMember<EditComponent> kKeys[] = {
        {"DisplayLayerRange", &EditComponent::displayLayerRange, 1},
        {"TempoGrid", &EditComponent::tempoGrid, 0},
        {"ShowMoveObjectTime", &EditComponent::showMoveObjectTime, 1},
        {"LayerWheelMode", &EditComponent::layerWheelMode, 0},
        {"DisplayObjectNameFromHead", &EditComponent::displayObjectNameFromHead, 0},
        {"DisplayWaveform", &EditComponent::displayWaveform, 1},
        {"HideObjectNameWaveform", &EditComponent::hideObjectNameWaveform, 0},
        {"DisplayAbsoluteWaveform", &EditComponent::displayAbsoluteWaveform, 0},
        {"displayScrollBarUp", &EditComponent::displayScrollBarUp, 0},
        {"SeparateVideoAudio", &EditComponent::separateVideoAudio, 0},
    };
    // The members are bound before the load so that the values read reach them. The load in turn
    // has to come before placeScrollStrip at the end, which reads displayScrollBarUp.
    parameters = System::Config::bindInts(config, *this, kKeys);
    config.load(System::Config::userDocument());
    saver = std::make_unique<System::Config::SectionSaver>(config, System::Config::userDocument());

    timeGaugeHeight = requiredLayout("TimeGaugeHeight");
    layerHeaderWidth = requiredLayout("LayerHeaderWidth");
    // setDisplayLayer divides by the row height, so a missing or zero style value must not get
    // through.
    layerHeight = std::max(1, requiredLayout("LayerHeight"));
    scrollBarSize = Setting::scrollBarSize > 0 ? Setting::scrollBarSize : 20;
    const int32_t s = scrollBarSize;

    // Parents are made before the controls they hold. The main frame leaves a strip of s free at
    // the right and the bottom for the scroll bars.
    mainFrame = std::make_unique<Control::LayoutControl>(controls, 0, 0, -s, -s);
    rulerStrip = std::make_unique<Control::LayoutControl>(*mainFrame, 0, 0, 0, timeGaugeHeight);
    layerArea = std::make_unique<Control::LayoutControl>(*mainFrame, 0, timeGaugeHeight, 0, 0);
    scrollStrip = std::make_unique<Control::LayoutControl>(controls, 0, -s, -s, 0);
    vscroll = std::make_unique<Control::ScrollBarControl>(controls, -s, 0, s, 0);
    corner = std::make_unique<Control::RectControl>(*rulerStrip, 0, 0, layerHeaderWidth, 0);
    corner->fill = &brush(Window::StyleBrushTable::kBackground);
    sceneButtonControl = std::make_unique<SceneButtonControl>(*corner, *this);
    gauge = std::make_unique<TimeGaugeControl>(*rulerStrip, *this, layerHeaderWidth, 0, 0, 0);
    headers = std::make_unique<EditLayerHeaderControl>(*layerArea, *this, 0, 0, layerHeaderWidth, 0);
    objects = std::make_unique<EditLayerObjectControl>(*layerArea, *this, layerHeaderWidth, 0, 0, 0);
    // The gauge sits at the strip's left end; it is placed in the container with the strip.
    zoomControl = std::make_unique<Control::ZoomGaugeControl>(controls, 0, -s, layerHeaderWidth, s);
    // 10000 stands for one pixel per frame, as the arithmetic in setDisplayFrame shows; 20000
    // gives each frame two pixels.
    zoomControl->value = 10000;
    hscroll = std::make_unique<Control::ScrollBarControl>(*scrollStrip, layerHeaderWidth, -s, 0, s);
    hscroll->vertical = false;
    hscroll->step = 100;
    // Set afterwards because the gauge is created before the object area it refers to.
    gauge->objectArea = objects.get();

    // The largest first row still leaves a full view: with a range of 30 rows and 12 visible, p
    // stops at 18. The frame is passed on unchanged, so this bar moves one axis.
    vscroll->onPosition = [this](Control::ScrollBarControl&, int32_t p, int32_t) {
        scrollTo(std::clamp(p, 0, std::max(0, layerRange - visibleLayers)), scene().displayFrame);
    };
    hscroll->onPosition = [this](Control::ScrollBarControl&, int32_t p, int32_t) {
        scrollTo(scene().displayLayer, std::clamp(p, 0, std::max(0, frameRange - visibleFrames)));
    };
    // Zooming from the gauge holds the cursor's frame at its place on screen, as far as the scroll
    // limits allow.
    zoomControl->onZoom = [this](Control::ZoomGaugeControl&, int32_t zoom) {
        setZoomAtFrame(zoom, scene().cursorFrame);
    };

    sceneButtonControl->caption = scene().name;
    const int32_t fontHeight = int32_t(Control::styleFont(Resource::ResourceService::kFontLayerObject).getHeight());
    // Headers centre the text in the whole row, object bars in the row less 6 pixels at the top.
    // With a row of 30 and a font of 14 the offsets are 8 and 11.
    headers->textOffset = int32_t((layerHeight - fontHeight) * 0.5);
    objects->textOffset = 6 + (layerHeight - 6 - fontHeight) / 2;

    eventService->addListener<Event::kFrameChanged>(this, [this](int frame) {
        // scrollToWithCursor has already painted its own move and noted it in drawnCursor, so an
        // event for that same frame ends here.
        if (frame == drawnCursor)
            return;
        setRangeAnchor(frame);
        const auto& s = scene();
        // A cursor that left the view is brought back to about the middle, so that further steps
        // either way stay visible for a while.
        if (frame < s.displayFrame || frame > s.displayFrame + visibleFrames)
            setDisplayFrame(frame - visibleFrames / 2, false);
        drawControls({hscroll.get(), gauge.get(), objects.get()});
        drawnCursor = frame;
    });
    eventService->addListener<Event::kObjectsChanged>(this, [this](const Event::ObjectRef&) { queueRefresh(); });
    // Whoever set the range (the Edit menu and its keys, the transport bar, a Shift move),
    // the ruler's band shows the range as it is now.
    eventService->addListener<Event::kFrameRangeChanged>(this, [this](int, int) { drawControls({gauge.get()}); });
    eventService->addListener<Event::kSceneChanged>(this, [this](int) { onSceneChanged(); });
    eventService->addListener<Event::kPreviewFrameReady>(this, [this](int type, int frame) {
        // Other kinds of render task report through the same event and must not move the play
        // cursor.
        if (type == Render::kPlaybackTask)
            onPlaybackFrame(frame);
    });
    eventService->addListener<Event::kPlaybackChanged>(this, [this](bool playing) {
        if (playing)
            return;
        // When playback stops, the saved overlay is put back before the object area is painted
        // afresh; the start of playback needs nothing here.
        objects->restoreOverlay();
        objects->draw();
    });
    // The paste of the Edit menu and its key asks through the holder, so a rebuilt timeline
    // is the one asked, and none once the timeline has gone.
    if (edit)
        edit->hooks.placeUnderPointer = []() -> std::optional<std::pair<int32_t, int32_t>> {
            const auto* timeline = System::Singleton<EditComponent>::get();
            return timeline ? timeline->placeUnderPointer() : std::nullopt;
        };
    // Comes last because it moves the main frame, the strip and the zoom gauge, which must all
    // exist by now.
    placeScrollStrip();
}

EditComponent::~EditComponent()
{
    // Listeners go first, so no event can reach a pane whose controls are partly gone. The
    // controls follow, children before the parents they were built on, and the saver goes while
    // the config it refers to still exists.
    eventService->removeListeners(this);
    hscroll.reset();
    zoomControl.reset();
    objects.reset();
    headers.reset();
    gauge.reset();
    sceneButtonControl.reset();
    corner.reset();
    vscroll.reset();
    scrollStrip.reset();
    layerArea.reset();
    rulerStrip.reset();
    mainFrame.reset();
    saver.reset();
}

// Asks the service on each call, so a switch of scene is followed at once. There must be a service
// and a current scene.
Edit::Scene& EditComponent::scene() const { return *edit->getCurrentScene(); }

// A copy of the position at this moment; take a new one after scrolling or zooming.
TimelineView EditComponent::view() const
{
    const auto& s = scene();
    return {s.displayFrame, s.displayLayer, int32_t(s.displayZoom), layerHeight};
}

std::optional<std::pair<int32_t, int32_t>> EditComponent::placeUnderPointer() const
{
    Platform::TopWindow* window = controls.window();
    if (isHidden() || !window || !window->isUnderPointer() || !objects->rect)
        return std::nullopt;
    int x = 0, y = 0;
    Platform::cursorPosition(x, y);
    // The pointer goes from screen to window coordinates here, and the area's origin is subtracted
    // below, since layers and frames count from the top left of the object area.
    window->screenToClient(x, y);
    const Window::Rect& area = *objects->rect;
    if (!area.contains(x, y))
        return std::nullopt;
    const TimelineView v = view();
    return std::pair{std::max(0, v.layerAt(y - area.y)), std::max(0, v.frameAt(x - area.x))};
}

std::u16string EditComponent::getTitle() const { return Window::menuText(u"レイヤー編集"); }

void EditComponent::recreateInstance()
{
    // The callback captures nothing and works on the pane it is handed, so it does not lean on the
    // object this method was called on.
    System::Singleton<EditComponent>::recreateInstance(
        "System::Singleton<class Component::EditComponent>::recreateInstance", [](EditComponent& pane) {
            auto* windows = pane.WindowClient::service;
            if (!windows)
                return;
            if (pane.isHidden())
                windows->showClient(&pane);
            else
                windows->updateLayout();
        });
}

// Sets anchors and nothing more; after a later switch the caller has to lay out and draw again.
// The zoom gauge is moved separately because its parent is the container, not the strip. With a
// bar size of 20 and the strip on top, the main frame starts at 20.
void EditComponent::placeScrollStrip()
{
    const int32_t s = scrollBarSize;
    if (displayScrollBarUp) {
        mainFrame->setAnchors(0, s, -s, 0);
        scrollStrip->setAnchors(0, 0, -s, s);
        zoomControl->setAnchors(0, 0, layerHeaderWidth, s);
    } else {
        mainFrame->setAnchors(0, 0, -s, -s);
        scrollStrip->setAnchors(0, -s, -s, 0);
        zoomControl->setAnchors(0, -s, layerHeaderWidth, s);
    }
}

// Leaves drawnCursor alone, so a caller that repaints the cursor must update it itself. The
// controls are drawn in list order within one scope.
void EditComponent::drawControls(std::initializer_list<Window::WindowControl*> list)
{
    if (isHidden() || clientRect.width <= 0 || clientRect.height <= 0)
        return;
    DrawScope scope(*this, clientRect.x, clientRect.y, clientRect.x + clientRect.width,
        clientRect.y + clientRect.height, true);
    for (Window::WindowControl* c : list)
        c->draw();
}

void EditComponent::draw()
{
    // The controls cover the whole pane (the vertical bar runs down past the strip), so
    // no background is filled under them.
    if (drawPane(controls))
        drawnCursor = scene().cursorFrame;
}

void EditComponent::resize()
{
    // Layout runs before the view is recomputed. The resets let the ranges shrink as well as grow,
    // and setting the same zoom again refreshes the gauge and the frame count.
    controls.updateLayout();
    const auto& s = scene();
    setDisplayLayer(s.displayLayer, true);
    setDisplayFrame(s.displayFrame, true);
    setZoom(int32_t(s.displayZoom));
    controls.updateLayout();
}

// Returns whether the first row or the range changed, and leaves painting to the caller. The added
// 1 counts a partly visible row: 540 pixels of rows at 30 each give 19. With lastLayer 50 the
// range is then 50 + 9 = 59, and the first row can be at most 40.
bool EditComponent::setDisplayLayer(int32_t layer, bool reset)
{
    auto& s = scene();
    visibleLayers = std::max(0, (clientRect.height - timeGaugeHeight - scrollBarSize) / layerHeight + 1);
    const int32_t range = std::max(visibleLayers, s.lastLayer + visibleLayers / 2);
    const int32_t oldRange = layerRange;
    // Without a reset the range only grows, so removing the lowest objects does not make the view
    // jump up.
    if (reset || range > layerRange)
        layerRange = range;
    const int32_t first = std::clamp(layer, 0, std::max(0, layerRange - visibleLayers));
    const bool changed = first != s.displayLayer || oldRange != layerRange;
    s.displayLayer = first;
    vscroll->setTotal(std::min(layerRange, 0), std::max(layerRange, 0));
    vscroll->setRange(first, first + visibleLayers);
    return changed;
}

bool EditComponent::setDisplayFrame(int32_t frame, bool reset)
{
    auto& s = scene();
    // Worked in 64 bits because the width times 10000 can pass the 32-bit limit. A width of 1000
    // shows 1001 frames at zoom 10000 and 501 at 20000; the zoom must not be zero.
    const int64_t width = int64_t(clientRect.width) - layerHeaderWidth - scrollBarSize;
    const int64_t frames = width * 10000 / int32_t(s.displayZoom) + 1;
    // A pane narrower than its header gives a negative count, stored as 0. The upper cap leaves
    // room for the sums made with this count below.
    visibleFrames = frames <= 0 ? 0 : int32_t(std::min<int64_t>(frames, INT32_MAX / 2));
    const int32_t range = std::max(visibleFrames, s.lastFrame + visibleFrames / 2);
    const int32_t oldRange = frameRange;
    if (reset || range >= frameRange)
        frameRange = range;
    const int32_t first = std::clamp(frame, 0, std::max(0, frameRange - visibleFrames));
    const bool changed = first != s.displayFrame || oldRange != frameRange;
    // Listeners care about the visible frames, not the scroll range, so a change of range alone is
    // returned to the caller but not announced. The scene is updated before they are called.
    const bool notify = first != s.displayFrame || visibleFrames != s.displayFrameOffset;
    s.displayFrame = first;
    s.displayFrameOffset = visibleFrames;
    if (notify)
        eventService->fireListeners(Event::kVisibleRangeChanged, first, visibleFrames);
    hscroll->setTotal(std::min(frameRange, 0), std::max(frameRange, 0));
    hscroll->setRange(first, first + visibleFrames);
    hscroll->step = 100;
    return changed;
}

void EditComponent::setZoom(int32_t zoom)
{
    auto& s = scene();
    s.displayZoom = zoom;
    // Gauge and marker are set from the value read back from the scene, so they show what it
    // really holds.
    zoomControl->value = int32_t(s.displayZoom);
    zoomControl->lit = TimelineZoom::indexOf(int32_t(s.displayZoom));
    setDisplayFrame(s.displayFrame, false);
}

void EditComponent::setZoomAtFrame(int32_t zoom, int32_t frame)
{
    auto& s = scene();
    // The frame's pixel column must be taken before setZoom changes the zoom and perhaps the first
    // frame; 5000 is half a pixel, for rounding. Frame 300 with first frame 100 at zoom 10000 lies
    // at column 200; at 20000 that column covers 100 frames, so the view starts at 200.
    const int64_t p = (int64_t(frame) - s.displayFrame) * int32_t(s.displayZoom) + 5000;
    const int64_t column = p / 10000;
    setZoom(zoom);
    setDisplayFrame(int32_t(frame - column * 10000 / int32_t(s.displayZoom)), false);
    drawControls({zoomControl.get(), hscroll.get(), gauge.get(), objects.get()});
}

void EditComponent::scrollTo(int32_t layer, int32_t frame)
{
    // Both calls are made before the test, since joining them with || would skip the second scroll
    // whenever the first changed something.
    const bool layers = setDisplayLayer(layer, false);
    const bool frames = setDisplayFrame(frame, false);
    if (layers || frames)
        redraw(false, layers, frames, false, -1);
}

// Scrolls, moves the cursor and chooses the layer with one repaint at the end; a currentLayer of
// -1 keeps the present one. Returns false, painting nothing, when all of it was already so.
bool EditComponent::scrollToWithCursor(int32_t layer, int32_t frame, int32_t cursor, int32_t currentLayer)
{
    auto& s = scene();
    bool layers = setDisplayLayer(layer, false);
    const bool frames = setDisplayFrame(frame, false);
    cursor = std::clamp(cursor, 0, std::max(0, s.lastFrame));
    const bool cursorChanged = cursor != s.cursorFrame;
    if (cursorChanged) {
        s.cursorFrame = cursor;
        setRangeAnchor(cursor);
    }
    // A new current layer counts as a layer change because redraw paints the headers only in that
    // case.
    if (currentLayer != -1 && setCurrentLayer(currentLayer))
        layers = true;
    if (!layers && !frames && !cursorChanged)
        return false;
    redraw(false, layers, frames, cursorChanged, -1);
    return true;
}

bool EditComponent::setCurrentLayer(int32_t layer)
{
    auto& s = scene();
    // With 10 layer entries a request for 14 stores 9. If 9 is already current, nothing is
    // announced, though the request named another row.
    const int32_t stored = std::clamp(layer, 0, std::max(0, int32_t(s.layers.size()) - 1));
    if (stored == s.currentLayer)
        return false;
    s.currentLayer = stored;
    // The listeners hear the layer that was asked for (a row past the last layer entry
    // too); the scene keeps one that exists.
    eventService->list<Event::kCurrentLayerChanged>().fire(layer);
    return true;
}

void EditComponent::refresh(int32_t row)
{
    // The view is corrected first so the painting uses valid positions. A negative row repaints
    // all object rows.
    keepViewInScene();
    redraw(true, false, false, false, row);
}

void EditComponent::queueRefresh()
{
    keepViewInScene();
    queuedRefresh.request();
}

void EditComponent::keepViewInScene()
{
    auto& s = scene();
    setDisplayLayer(s.displayLayer, false);
    setDisplayFrame(s.displayFrame, false);
    // When a scene gets shorter the cursor follows its end: at 500 with a last frame of 300 it
    // moves to 300. An empty scene puts it at 0.
    const int32_t cursor = std::clamp(s.cursorFrame, 0, std::max(0, s.lastFrame));
    if (cursor != s.cursorFrame) {
        s.cursorFrame = cursor;
        setRangeAnchor(cursor);
    }
}

void EditComponent::setRangeAnchor(int32_t frame)
{
    auto& s = scene();
    const bool shift = Platform::isKeyDown(Platform::VirtualKey::kShift);
    // A plain move carries the anchor along. With the mode on and Shift held the anchor stays put
    // and the range spans from it to the frame: from anchor 100, moving to 160 selects 100 to 160,
    // and then to 40 selects 40 to 100.
    if (!edit->moveFrameSelectRangeMode || !shift) {
        s.rangeAnchorFrame = frame;
        return;
    }
    const int32_t start = std::min(frame, s.rangeAnchorFrame), end = std::max(frame, s.rangeAnchorFrame);
    if (start == s.rangeStart && end == s.rangeEnd)
        return;
    s.rangeStart = start;
    s.rangeEnd = end;
    eventService->fireListeners(Event::kFrameRangeChanged, start, end);
}

// Gives the first frame a drag at x should scroll to, without scrolling. x counts from the left of
// the object area; in an area 1000 wide, x = 1000 is already one pixel past the edge, and the
// further out, the bigger the step.
int32_t EditComponent::getAutoScrollFrame(int32_t x) const
{
    const auto v = view();
    const int32_t width = objects->fullRect.width;
    if (x < 0)
        return std::max(0, v.firstFrame - v.framesOf(-int64_t(x)));
    if (x >= width)
        return std::min(std::max(0, frameRange - visibleFrames), v.firstFrame + v.framesOf(int64_t(x) - width + 1));
    return v.firstFrame;
}

// A row counts only when nothing else changed: a layer change forces all rows, and a frame or
// cursor change paints the whole object area. The else keeps that area from being painted twice.
void EditComponent::redraw(bool full, bool layersChanged, bool framesChanged, bool cursorChanged, int32_t row)
{
    if (!isHidden() && clientRect.width > 0 && clientRect.height > 0) {
        DrawScope scope(*this, clientRect.x, clientRect.y, clientRect.x + clientRect.width,
            clientRect.y + clientRect.height, true);
        if (layersChanged) {
            vscroll->draw();
            headers->draw();
            full = true;
            row = -1;
        }
        if (framesChanged || cursorChanged) {
            hscroll->draw();
            gauge->draw();
            objects->draw();
        } else if (full) {
            if (row < 0)
                objects->draw();
            else
                objects->drawRow(row);
        }
    }
    drawnCursor = scene().cursorFrame;
}

void EditComponent::ensureLayers()
{
    auto& s = scene();
    if (layerRange >= 0 && size_t(layerRange) < s.layers.size())
        return;
    // Like an edit transaction, but without stopping playback: the rows paint while a
    // movie plays too.
    Edit::UpdateSection section;
    section.scene = edit->getCurrentScene();
    // The lock is taken by hand and given to the section at once, as nothing in this method
    // releases it. It must be held before the layer list grows.
    edit->editLock().lock();
    section.heldLock = &edit->editLock();
    section.service = edit;
    s.ensureLayer(layerRange);
}

void EditComponent::repaintRow(int32_t layer)
{
    if (isHidden() || clientRect.width <= 0 || clientRect.height <= 0)
        return;
    DrawScope scope(*this, clientRect.x, clientRect.y, clientRect.x + clientRect.width,
        clientRect.y + clientRect.height, true);
    objects->drawRow(layer);
    headers->drawRow(layer);
}

void EditComponent::onSceneChanged()
{
    auto& s = scene();
    // Zoom comes first because the visible frame count depends on it. The resets then drop the
    // ranges of the previous scene, and the anchor moves to this scene's cursor so a Shift move
    // does not start from an old frame.
    setZoom(int32_t(s.displayZoom));
    setDisplayLayer(s.displayLayer, true);
    setDisplayFrame(s.displayFrame, true);
    sceneButtonControl->caption = s.name;
    s.rangeAnchorFrame = s.cursorFrame;
    drawControls({zoomControl.get(), vscroll.get(), hscroll.get(), gauge.get(), headers.get(), objects.get(),
        sceneButtonControl.get()});
    drawnCursor = s.cursorFrame;
}

// The frame is the one the preview shows now; the player's position has already moved on.
void EditComponent::onPlaybackFrame(int32_t frame)
{
    auto& s = scene();
    // Playback that runs out of view turns the page, putting the frame at the left edge rather
    // than in the middle, so most of the pane lies ahead of it.
    if (frame < s.displayFrame || frame > s.displayFrame + visibleFrames) {
        setDisplayFrame(frame, false);
        drawControls({hscroll.get(), gauge.get(), objects.get()});
        drawnCursor = s.cursorFrame;
    } else if (objects->overlaySaved) {
        // Restoring the saved overlay takes the place of repainting the object area on each played
        // frame.
        objects->restoreOverlay();
    } else {
        drawControls({objects.get()});
        drawnCursor = s.cursorFrame;
    }
    // Drawn last, on top of whatever the chosen branch painted or restored.
    objects->drawPlayCursor(frame);
}

} // namespace Component
