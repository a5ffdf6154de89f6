/*
 * Runs the preview pane: still frames are rendered on request, while during playback the pictures
 * come from the movie player. Scene, object and cursor events lead to requestFrame(), which hands
 * a video and an audio task to the render workers. Their callbacks leave results in members
 * guarded by mutexes and post an event. The main thread then picks the results up in
 * onFrameReady() and onLevelsReady() and redraws only the controls concerned. A hidden pane
 * neither requests nor draws.
 */
#include "component/PreviewEditComponent.h"

#include <algorithm>
#include <cstring>

#include "component/LevelMeterControl.h"
#include "component/PopupEntries.h"
#include "component/PreviewPlayerNavigateControl.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "media/AudioBuffer.h"
#include "media/ClipboardImage.h"
#include "media/FrameImage.h"
#include "media/RenderBuffer.h"
#include "platform/ui/KeyMap.h"
#include "render/MoviePlayer.h"
#include "render/RenderAudioWorker.h"
#include "render/RenderService.h"
#include "render/RenderTaskType.h"
#include "render/RenderVideoWorker.h"
#include "resource/ResourceService.h"
#include "resource/ShaderTables.h"
#include "system/IniFile.h"
#include "system/Log.h"
#include "system/Singleton.h"
#include "system/SettingService.h"
#include "system/StyleMetrics.h"
#include "window/Menu.h"
#include "window/WindowService.h"

namespace Component {

namespace {

constexpr size_t kCopyShader = 2;
// Pixel formats of the clipboard copies: 24-bit BGR and 32-bit BGRA with its alpha.
constexpr int32_t kFormatBgr = 88;
constexpr int32_t kFormatBgra = 87;

// The setting service has to exist before a pane is constructed, as the sizes are read through it
// straight away.
int32_t requiredLayout(const char* key)
{
    return Setting::SettingService::get()->layout().findValue(key).toInt();
}

} // namespace

// One shared set, created on the first call. Its hooks are empty until a binding fills them and
// again after it is gone, so test a hook before calling it.
PreviewAnchorHooks& previewAnchorHooks()
{
    static PreviewAnchorHooks hooks;
    return hooks;
}

PreviewEditComponent::PreviewEditComponent()
    : WindowClientRenderTarget(u"プレビュー編集", "Window.preview", System::StartupTables::previewPlacement,
          Window::WindowClient::kDetachable),
      edit(Edit::EditService::get()), render(Render::RenderService::get()),
      handOverList(Render::Seams::makeAnchorList()), pictureList(Render::Seams::makeAnchorList())
{
    levelRecord.fill(-60.0f);
    config.load(System::Config::userDocument());
    saver = std::make_unique<System::Config::SectionSaver>(config, System::Config::userDocument());

    playerControlHeight = requiredLayout("PlayerControlHeight");
    levelMeterWidth = requiredLayout("LevelMeterWidth");
    // Without the resource service frameImage stays null; the render callback and onFrameReady()
    // both test for that.
    if (auto* resources = Resource::ResourceService::get())
        frameImage = std::make_unique<Media::FrameImage>(resources->imageShaderAtUse(kCopyShader));

    const int32_t barSize = Setting::scrollBarSize > 0 ? Setting::scrollBarSize : 20;
    // The listeners and relayout() below use these controls without a null test, so all three are
    // made first.
    pictureControl = std::make_unique<PreviewControl>(controls, *this, barSize);
    meter = std::make_unique<LevelMeterControl>(controls, *this);
    navigate = std::make_unique<PlayerNavigateControl>(controls, *this);
    acceptsContextMenu = true;
    acceptsWheelEvents = true;
    acceptsFileDrop = true;

    eventService->addListener<Event::kFrameChanged>(this, [this](int frame) { requestFrame(frame); });
    eventService->addListener<Event::kObjectsChanged>(this, [this](const Event::ObjectRef&) { requestCurrentFrame(); });
    eventService->addListener<Event::kSceneChanged>(this, [this](int) { requestCurrentFrame(); });
    eventService->addListener<Event::kFocusObjectChanged>(this, [this](const Event::ObjectRef&) {
        requestCurrentFrame();
    });
    eventService->addListener<Event::kSectionChanged>(this, [this](int) { requestCurrentFrame(); });
    // A changed selection needs no new render: the picture already held is drawn again with its
    // handles.
    eventService->addListener<Event::kSelectionChanged>(this, [this] { drawControls({pictureControl.get()}); });
    eventService->addListener<Event::kPreviewFrameReady>(this, [this](int type, int frame) { onFrameReady(type, frame); });
    // Levels of other task types are passed over here; during playback onFrameReady() feeds the
    // meter together with the picture.
    eventService->addListener<Event::kAudioLevelsReady>(this, [this](int type, int) {
        if (type == Render::kPreviewTask)
            onLevelsReady();
    });
    eventService->addListener<Event::kPlaybackChanged>(this, [this](bool playing) {
        if (!playing)
            clearLevels();
    });
    relayout();
}

PreviewEditComponent::~PreviewEditComponent()
{
    // Listeners go first, so that no event calls into a pane whose controls are being destroyed.
    eventService->removeListeners(this);
    // A render still running hands its list and frame to this pane: wait for the workers.
    if (render) {
        render->videoWorker().frameWorker().waitAll();
        render->audioWorker().frameWorker().waitAll();
    }
    // The controls were built with a reference to this pane, so they are destroyed while its other
    // members still exist.
    navigate.reset();
    meter.reset();
    pictureControl.reset();
    saver.reset();
}

Edit::Scene& PreviewEditComponent::scene() const { return *edit->getCurrentScene(); }

Render::MoviePlayer* PreviewEditComponent::player() const { return render ? &render->moviePlayer() : nullptr; }

std::u16string PreviewEditComponent::getTitle() const { return Window::menuText(u"プレビュー編集"); }

void PreviewEditComponent::recreateInstance()
{
    System::Singleton<PreviewEditComponent>::recreateInstance(
        "System::Singleton<class Component::PreviewEditComponent>::recreateInstance", [](PreviewEditComponent& pane) {
            pane.setVisible(true);
            if (auto* windows = pane.WindowClient::service)
                windows->updateLayout();
        });
}

void PreviewEditComponent::setVisible(bool visible)
{
    // The visibility has to change first, because requestFrame() and drawControls() test
    // isHidden(). Showing the pane asks for a new frame, as requests made while it was hidden were
    // dropped.
    WindowClient::setVisible(visible);
    // A hidden pane shows nothing: its frames need no reduction.
    if (!visible)
        pictureControl->showsUnreduced();
    relayout();
    requestCurrentFrame();
}

void PreviewEditComponent::requestCurrentFrame() { requestFrame(scene().cursorFrame); }

void PreviewEditComponent::requestFrame(int32_t frame)
{
    // While the scene plays, onFrameReady() takes its pictures from the player, so no still frame
    // is asked for.
    if (!render || scene().playing || isHidden())
        return;
    // The display commands write their switches into the settings document (and the grid
    // dialog into the scene); the render reads the values taken here, with the request.
    const auto switches = System::Config::userDocument().getSection("Render.video");
    auto& worker = render->videoWorker();
    // Each switch falls back to the worker's present value, so a key missing from the settings
    // changes nothing.
    worker.cameraGrid = switches.findValue("CameraGrid").toInt(worker.cameraGrid);
    worker.cameraFreeView = switches.findValue("CameraFreeView").toInt(worker.cameraFreeView);
    worker.visibleClippingObject = switches.findValue("VisibleClippingObject").toInt(worker.visibleClippingObject);
    {
        // The render callback reads the grid on its own thread; the lock keeps it from seeing the
        // switch of one request with the sizes of another.
        std::lock_guard lock(gridMutex);
        gridShown = switches.findValue("GridXY").toInt(0) != 0;
        const Edit::Scene& s = scene();
        grid = {s.gridWidth, s.gridHeight, s.gridX, s.gridY};
    }
    worker.requestTask(Render::kPreviewTask, frame,
        [this](int32_t f, Media::RenderBuffer& target, Anchor::AnchorList& anchors) { onVideoRendered(f, target, anchors); });
    auto* p = player();
    // The meter then belongs to playback alone and the sound of a still frame is not measured.
    // onLevelsReady() tests the same switch for a result already under way.
    if (p && p->levelMeterOnlyPlayback)
        return;
    render->audioWorker().requestTask(Render::kPreviewTask, frame,
        [this](int32_t f, Media::AudioBuffer& buffer) { onAudioRendered(f, buffer); });
}

void PreviewEditComponent::onVideoRendered(int32_t frame, Media::RenderBuffer& target, Anchor::AnchorList& anchors)
{
    auto& hooks = previewAnchorHooks();
    if (hooks.addGrid) {
        std::unique_lock lock(gridMutex);
        if (gridShown) {
            // The settings are copied and the lock released before the lines are added, so
            // requestFrame() on the main thread does not wait for that work.
            const Anchor::GridSettings copy = grid;
            lock.unlock();
            hooks.addGrid(anchors, int32_t(target.getWidth()), int32_t(target.getHeight()), copy);
        }
    }
    if (frameImage)
        frameImage->update(target);
    {
        std::lock_guard lock(anchorMutex);
        if (hooks.handOver)
            hooks.handOver(anchors, *handOverList);
        // Tells onFrameReady() that a list is waiting. If two renders finish before the first
        // event is handled, the first event takes the second list, and the second event finds the
        // flag false and leaves the picture's list alone.
        fresh = true;
    }
    // Posted, never sent: the render thread goes on without waiting for the main thread.
    Event::EventService::postEventCommand({Event::kPreviewFrame, frame});
}

void PreviewEditComponent::onAudioRendered(int32_t frame, const Media::AudioBuffer& buffer)
{
    // A negative count becomes 0 before the cast, which would otherwise turn it into a huge
    // length.
    const size_t count = size_t(std::max(0, buffer.getSamples()));
    const auto left = PreviewGeometry::measureChannel(buffer.getChannel(0), count);
    const auto right = PreviewGeometry::measureChannel(buffer.getChannel(1), count);
    {
        std::lock_guard lock(levelMutex);
        // Four values for each channel, left first, in the order peak, rms, hold, rms that
        // onFrameReady() also uses. A still frame has no earlier peak to hold, so the peak fills
        // that place: peak -6 and rms -18 give -6, -18, -6, -18.
        levelRecord = {left.peak, left.rms, left.peak, left.rms, right.peak, right.rms, right.peak, right.rms};
    }
    Event::EventService::postEventCommand({Event::kAudioLevels, frame});
}

void PreviewEditComponent::onFrameReady(int32_t type, int32_t frame)
{
    if (isHidden())
        return;
    auto& hooks = previewAnchorHooks();
    if (type == Render::kPreviewTask) {
        if (frameImage)
            pictureControl->updateFrame(*frameImage);
        {
            std::lock_guard lock(anchorMutex);
            if (fresh && hooks.takeOver)
                hooks.takeOver(*handOverList, *pictureList);
            fresh = false;
        }
        // A new list must be projected even if the picture has not moved, since the picture
        // control's draw() projects only when its rectangle changes.
        if (hooks.project)
            hooks.project(*pictureList, pictureControl->video());
        drawControls({pictureControl.get()});
        return;
    }
    auto* p = player();
    // A playback frame still queued when playback stops is dropped here, so it cannot replace the
    // still picture.
    if (type != Render::kPlaybackTask || !p || !scene().playing)
        return;
    if (const auto* shown = p->getShownImage())
        pictureControl->updateFrame(*shown);
    // Handles belong to a still frame; those of the last one must not stay over moving pictures.
    if (hooks.clear)
        hooks.clear(*pictureList);
    const auto entry = p->levelMeter().takeUpTo(frame);
    meter->setLevels({entry.left.peak, entry.left.rms, entry.left.hold, entry.left.rms, entry.right.peak,
        entry.right.rms, entry.right.hold, entry.right.rms});
    navigate->update();
    drawControls({pictureControl.get(), meter.get()});
}

void PreviewEditComponent::onLevelsReady()
{
    auto* p = player();
    if (isHidden() || (p && p->levelMeterOnlyPlayback))
        return;
    // Copied under the lock and drawn after it, so the audio worker never waits for drawing.
    std::array<float, 8> copy;
    {
        std::lock_guard lock(levelMutex);
        copy = levelRecord;
    }
    meter->setLevels(copy);
    drawControls({meter.get()});
}

void PreviewEditComponent::clearLevels()
{
    std::array<float, 8> floor;
    floor.fill(-60.0f);
    meter->setLevels(floor);
    drawControls({meter.get()});
}

int32_t PreviewEditComponent::getFitZoom() const
{
    // The area measured is what the scroll bars leave free while they are shown.
    const auto* bitmap = pictureControl->bitmap();
    const auto& area = pictureControl->video().fullRect;
    if (!bitmap)
        return 100;
    return PreviewGeometry::fitZoom(bitmap->width(), bitmap->height(), area.width, area.height);
}

void PreviewEditComponent::drawPicture() { drawControls({pictureControl.get()}); }

void PreviewEditComponent::setDisplayZoom(int32_t zoom)
{
    // Storing the value is enough: drawing the picture recomputes its rectangle and scroll bars
    // from it.
    displayZoom = zoom;
    drawControls({pictureControl.get()});
}

void PreviewEditComponent::relayout()
{
    auto* p = player();
    // The level meter's switch is written by the display command; read it back here.
    if (p) {
        const auto& value = System::Config::userDocument().getSection("Player").findValue("VisibleLevelMeter");
        p->visibleLevelMeter = value.toInt(p->visibleLevelMeter);
    }
    const bool meterShown = !p || p->visibleLevelMeter != 0;
    const int32_t h = playerControlHeight, w = meterShown ? levelMeterWidth : 0;
    // Negative values count from the right or bottom edge. With w 40 and h 60, a 640 by 480 client
    // gives the picture 600 by 420, the meter 40 by 420 at its right and the navigation bar 640 by
    // 60 below.
    pictureControl->setAnchors(0, 0, -w, -h);
    // A width of 0 would reach to the far edge, as it does for the navigation bar below, so a
    // hidden meter keeps a width of 1.
    meter->setAnchors(-std::max(w, 1), 0, std::max(w, 1), -h);
    meter->visible = meterShown;
    navigate->setAnchors(0, -h, 0, h);
    controls.updateLayout();
    draw();
}

void PreviewEditComponent::resize()
{
    relayout();
}

void PreviewEditComponent::drawControls(std::initializer_list<Window::WindowControl*> list)
{
    if (isHidden() || clientRect.width <= 0 || clientRect.height <= 0)
        return;
    DrawScope scope(*this, clientRect.x, clientRect.y, clientRect.x + clientRect.width,
        clientRect.y + clientRect.height, true);
    for (Window::WindowControl* c : list)
        if (c->visible)
            c->draw();
}

void PreviewEditComponent::draw()
{
    drawControls({pictureControl.get(), meter.get(), navigate.get()});
}

void PreviewEditComponent::onMouseWheel(int32_t, int32_t, int16_t delta)
{
    // A turn away from the user goes back a frame.
    if (delta != 0)
        edit->setCurrentFrame(scene().cursorFrame + (delta > 0 ? -1 : 1));
}

void PreviewEditComponent::copyImage(bool transparent)
{
    if (!render)
        return;
    const int32_t format = transparent ? kFormatBgra : kFormatBgr;
    // The frame is rendered anew for the copy, so display zoom does not affect it, and the XY grid
    // is not added because onVideoRendered() is not involved. The callback captures only values,
    // not the pane.
    render->videoWorker().requestTask(Render::kOneOffTask, scene().cursorFrame,
        [format, transparent](int32_t, Media::RenderBuffer& target, Anchor::AnchorList&) {
            if (auto image = target.getImageBuffer(format, transparent))
                Media::ClipboardImage::post(std::move(image));
        });
}

} // namespace Component
