#include "render/RenderVideoWorker.h"

#include <chrono>
#include <climits>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "effect/EffectBase.h"
#include "media/ImageBuffer.h"
#include "media/PixelShader.h"
#include "media/ResourceBuffer.h"
#include "render/ObjectQueue.h"
#include "render/ResourceCache.h"
#include "render/StillFrame.h"
#include "resource/ResourceService.h"
#include "shader/BlendStateList.h"
#include "platform/ui/Application.h"
#include "system/Exception.h"
#include "system/Log.h"
#include "system/SettingService.h"

namespace Render {

namespace {

constexpr const char* kObjectThreadName = "RenderObjectWorkerVideo";
constexpr int32_t kObjectQueueBound = 8;
// Frames handed over and not yet delivered: each holds its picture, so the frame thread waits
// for room past these rather than rendering ever further ahead of a slow delivery.
constexpr int32_t kHandOverQueueBound = 2;
// Image-set shaders: the dual-source pass and the texel times a colour.
constexpr size_t kDualSourceShader = 7;
constexpr size_t kTintShader = 8;
// Blend states: overwrite, and source times the second source's alpha over the rest.
constexpr size_t kBlendOverwrite = 4;
constexpr size_t kBlendSecondAlpha = 6;

Platform::GpuBlendState* blendState(size_t index)
{
    return Shader::BlendStateList::shared()[index].createResource();
}

void clearTarget(Media::Direct3DService& direct3D, Media::RenderBuffer& target)
{
    if (!target.getTexture())
        return;
    static const float transparent[4] = {0, 0, 0, 0};
    auto& context = direct3D.context();
    auto lock = context.lock();
    context.clear(*target.getTexture(), transparent);
}

// One full-target pass of an image-set shader: the target bound by bind, up to two inputs
// at texture slots 0 and 1, constants at slot 0.
template <class Bind>
void runPass(Media::Direct3DService& direct3D, Bind bind, Platform::GpuImage* input0, Platform::GpuImage* input1,
    const Media::ConstantBufferCommon* constants, Media::PixelShader& shader, Platform::GpuBlendState* blend)
{
    auto& context = direct3D.context();
    auto lock = context.lock();
    if (constants)
        context.setConstantBuffer(0, &constants->get());
    bind();
    context.setTexture(0, input0);
    context.setTexture(1, input1);
    shader.draw(blend, nullptr);
    context.setTexture(0, nullptr);
    context.setTexture(1, nullptr);
    context.setRenderTarget(nullptr);
}

thread_local uint64_t deliveredDrawingNumber = 0;

// The drawing number of the callback running on this thread.
struct DeliveredDrawing {
    explicit DeliveredDrawing(uint64_t drawing) { deliveredDrawingNumber = drawing; }
    ~DeliveredDrawing() { deliveredDrawingNumber = 0; }
};

bool holdsExpandedColor(const ObjectList& list)
{
    for (const Edit::ObjectRef& object : list)
        for (const auto& effect : object->effects)
            if (!effect->disabled && effect->name && std::u16string_view(effect->name) == SceneWalk::kExpandedColor)
                return true;
    return false;
}

} // namespace

namespace {

// A missing required value names its section and key, so the user knows which line of which
// file to mend; a present one reports its own place when it does not read.
const System::IniFile::VALUE& requiredValue(
    const System::IniFile::SectionRef& section, const char* sectionName, const char* key, const char* message)
{
    const System::IniFile::VALUE& value = section.findValue(key);
    if (value.text.empty())
        throw System::Exception::makeFormat(
            "Render::RenderVideoWorker::RenderVideoWorker", message, "section=%s key=%s", sectionName, key);
    return value;
}

} // namespace

RenderVideoWorker::Required RenderVideoWorker::readRequired(const System::IniFile::SectionRef& config,
    const System::IniFile::SectionRef& color)
{
    Required values;
    values.temporaryCacheSize
        = requiredValue(config, "Config", "TemporaryImageCacheSize", "ini file parameter invalid format(int) or undefined.")
              .toInt();
    const std::array<float, 4> rgba
        = requiredValue(color, "Color", "ClippingObjectMask", "ini file parameter invalid format(RGB) or undefined.")
              .toRGBA();
    values.clippingMaskColour = {rgba[0] * rgba[3], rgba[1] * rgba[3], rgba[2] * rgba[3], rgba[3]};
    return values;
}

namespace {

Setting::SettingService& settings()
{
    Setting::SettingService* service = Setting::SettingService::get();
    if (!service)
        throw System::Exception::make("Render::RenderVideoWorker::RenderVideoWorker", "setting service not started.");
    return *service;
}

} // namespace

RenderVideoWorker::RenderVideoWorker()
    : RenderVideoWorker(ProjectSource::current(), readRequired(settings().config(), settings().color()))
{
}

RenderVideoWorker::RenderVideoWorker(ProjectSource project, const Required& required)
    : direct3D(&Media::Direct3DService::Get()), project(std::move(project)), requiredValues(required),
      anchors(Seams::makeAnchorList())
{
    config.load(System::Config::userDocument());
    configSaver = std::make_unique<System::Config::SectionSaver>(config, System::Config::userDocument());
    frameThread = std::make_unique<Worker::WorkerThread>("RenderVideoWorker");
    objectThread = std::make_unique<Worker::WorkerThread>(kObjectThreadName);
    objectThread->semaphore().setMax(kObjectQueueBound);
    handOverThread = std::make_unique<Worker::WorkerThread>("RenderVideoHandOver");
    handOverThread->semaphore().setMax(kHandOverQueueBound);
    handOverAnchors = Seams::makeAnchorList();
}

RenderVideoWorker::~RenderVideoWorker()
{
    // The frame thread first: a frame in progress waits for its object tasks, which the
    // object thread, stopped second, still runs.
    frameThread->stop();
    handOverThread->stop();
    objectThread->stop();
    anchors.reset();
    handOverAnchors.reset();
    // The display commands write their switches into the settings document while the program
    // runs; those are the values to write back, not the ones read at start.
    try {
        config.load(System::Config::userDocument());
    } catch (const std::exception& e) {
        System::Log::warn("Render::RenderVideoWorker::~RenderVideoWorker", "display switches not read back: %s", e.what());
    }
    configSaver.reset();
    previousImage.reset();
    filteredPictures.clear();
    for (StillPicture& kept : stillPictures)
        kept = {};
}

std::atomic<uint64_t> RenderVideoWorker::drawings{0};

uint64_t RenderVideoWorker::deliveredDrawing() { return deliveredDrawingNumber; }

void RenderVideoWorker::forgetStillPicture()
{
    frameThread->addTask(kOneOffTask, [this] {
        for (StillPicture& kept : stillPictures)
            kept = {};
        // The filtered pictures go too, after the objects of the frames queued before.
        objectThread->addTask(0, [this] { filteredPictures.clear(); });
    });
}

void RenderVideoWorker::requestTask(RenderTaskType type, int32_t frame, Callback callback, Delivery delivery)
{
    if (type == kPreviewTask)
        frameThread->removeTasks(kPreviewTask);
    frameThread->addTask(type, [this, type, frame, callback = std::move(callback), delivery] {
        runFrameTask(type, frame, callback, delivery);
    });
}

namespace {

// A test tool: in automation mode, TARVOK2_AUTOMATION_THROW_IN_FRAME_TASK names a frame whose
// frame task fails outside every effect's own guard, as a device lost in the middle of the
// frame makes it fail.
void failFrameInAutomation(int32_t frame)
{
    const char* at = std::getenv("TARVOK2_AUTOMATION_THROW_IN_FRAME_TASK");
    if (at && Platform::Application::automationMode() && std::string(at) == std::to_string(frame))
        throw std::runtime_error("frame task failed. (frame " + std::to_string(frame) + ")");
}

} // namespace

void RenderVideoWorker::runFrameTask(RenderTaskType type, int32_t frame, const Callback& callback, Delivery delivery)
{
    if (type == kPlaybackTask && frame < playbackFrame.load())
        return;
    failFrameInAutomation(frame);
    // Only handed-over frames of playback and export share their picture: their takers only
    // read it, where another taker (a copy of the frame) may draw into it.
    const bool mayRepeat = (type == kPlaybackTask || type == kOneOffTask) && delivery == Delivery::kHandedOver;
    StillPicture& stillPicture = stillPictureOf(type);
    const auto started = std::chrono::steady_clock::now();
    Media::RenderBuffer target(direct3D->PixelFormat, direct3D->sampleDesc);
    ResourceCache cache(requiredValues.temporaryCacheSize);
    std::optional<std::string> still;
    std::shared_ptr<Media::RenderBuffer> repeated;
    Seams::clearAnchorList(*anchors);
    {
        ReadAccess access(project);
        if (mayRepeat && access.scene()) {
            still = StillFrame::key(*access.scene(), frame);
            if (still && stillPicture.picture && *still == stillPicture.key)
                repeated = stillPicture.picture;
        }
        if (!repeated)
            walkFrame(access, type, frame, target, cache);
    }
    if (repeated) {
        handOverThread->addTask(type, [this, frame, callback, repeated, drawing = stillPicture.drawing] {
            const DeliveredDrawing delivered(drawing);
            callback(frame, *repeated, *handOverAnchors);
        });
    } else {
        {
            auto& context = direct3D->context();
            auto lock = context.lock();
            context.flush();
        }
        if (delivery == Delivery::kHandedOver) {
            std::shared_ptr<Media::RenderBuffer> picture = target.takePicture();
            uint64_t drawing = 0;
            if (mayRepeat) {
                drawing = ++drawings;
                stillPicture = still ? StillPicture{std::move(*still), picture, drawing} : StillPicture{};
            }
            handOverThread->addTask(type, [this, frame, callback, picture, drawing] {
                const DeliveredDrawing delivered(drawing);
                callback(frame, *picture, *handOverAnchors);
            });
        } else {
            callback(frame, target, *anchors);
        }
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    System::Log::verbose("Render::RenderVideoWorker::runFrameTask", "rendered video frame [%d] %1.3lf ms", frame, ms);
}

void RenderVideoWorker::walkFrame(ReadAccess& access, RenderTaskType type, int32_t frame, Media::RenderBuffer& target,
    ResourceCache& cache)
{
    ReadAccess::Loan loan(access, *objectThread);
    ObjectWait wait(*objectThread);
    Seams::startFrameStatistic();
    Seams::beginVideoFrame();
    clearSceneKeys();
    if (!access.scene())
        return;
    VideoWalkArgs args;
    args.scene = access.scene().get();
    args.frame = frame;
    args.target = &target;
    args.cache = &cache;
    args.anchorList = type == kPreviewTask ? anchors.get() : nullptr;
    SceneWalk::video(*this, args);
}

template <class F>
void RenderVideoWorker::effectTask(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        reportEffectFailure(kObjectThreadName, e);
    }
}

void RenderVideoWorker::queueFrameStart(Edit::Scene& scene, Media::RenderBuffer* target)
{
    const uint32_t width = uint32_t(std::max(scene.width, 0));
    const uint32_t height = uint32_t(std::max(scene.height, 0));
    objectThread->addTask(0, [this, target, width, height] {
        // A kept filtered picture outlives a few frame starts (nested scenes start frames of
        // their own inside a frame), not an object that is no longer drawn.
        constexpr int32_t kStartsKept = 16;
        for (auto kept = filteredPictures.begin(); kept != filteredPictures.end();)
            kept = ++kept->second.startsUnused > kStartsKept ? filteredPictures.erase(kept) : std::next(kept);
        if (!target)
            return;
        target->createTexture2D(width, height);
        target->createRenderTargetView();
        clearTarget(*direct3D, *target);
    });
}

void RenderVideoWorker::queueObject(RenderSection section)
{
    objectThread->addTask(0, [this, s = std::move(section)]() mutable { effectTask([&] { runObjectTask(s); }); });
}

void RenderVideoWorker::queueControl(RenderSection section)
{
    objectThread->addTask(0, [this, s = std::move(section)]() mutable { effectTask([&] { runControlTask(s); }); });
}

void RenderVideoWorker::runObjectTask(RenderSection& s)
{
    if (s.object->clipping) {
        s.state.camera.reset();
        s.cameraScope.reset();
    }
    if (s.sectionList && holdsExpandedColor(*s.sectionList))
        s.expandedColor = true;
    std::unique_ptr<Media::ResourceBuffer> image;
    s.object->effects.front()->inputVideo(image, s);
    if (!image)
        return;
    previousImage.reset();
    image = filterObject(s, std::move(image));
    if (!image)
        return;
    s.outputVideo(image.get());
    const int32_t width = int32_t(image->getWidth());
    const int32_t height = int32_t(image->getHeight());
    if (!s.offscreen)
        s.filterAnchorPass(width, height);
    s.anchorDraw(width, height);
    previousImage = std::move(image);
}

std::unique_ptr<Media::ResourceBuffer> RenderVideoWorker::filterObject(RenderSection& s,
    std::unique_ptr<Media::ResourceBuffer> image)
{
    // Only a picture the cache shares is known to be the same picture as before; only the
    // object's own filters (no filter object below it) and no preview's anchors, which
    // filters may add.
    std::string key = s.expandedColor ? "e" : "n";
    if (!image->isShared() || s.anchorList || !s.sectionList || s.sectionList->size() != 1 || s.partCount != 1
        || !StillFrame::appendFilters(*s.object, key))
        return s.filterWalk(std::move(image), nullptr);
    FilteredPicture& kept = filteredPictures[{s.scene, s.layer}];
    kept.startsUnused = 0;
    if (kept.picture && kept.key == key && kept.input->getTexture() == image->getTexture()) {
        System::Log::verbose("Render::RenderVideoWorker::filterObject",
            "layer [%d] draws the filtered picture of an earlier frame", s.layer);
        return Media::ResourceBuffer::share(*kept.picture);
    }
    auto input = Media::ResourceBuffer::share(*image);
    kept = {};
    image = s.filterWalk(std::move(image), nullptr);
    if (!image)
        return image;
    kept.key = std::move(key);
    kept.input = std::move(input);
    kept.picture = std::move(image);
    // The drawing and the previous-object input see it as the cache's picture: a taker that
    // may change it gets a copy.
    return Media::ResourceBuffer::share(*kept.picture);
}

void RenderVideoWorker::runControlTask(RenderSection& s)
{
    previousImage.reset();
    Effect::EffectBase& control = *s.object->effects.front();
    control.controlVideo(s);
    if (s.anchorList) {
        s.drawn = true;
        control.addPreviewAnchors(s, 0, 0);
    }
}

ClipRun RenderVideoWorker::openClipRun()
{
    ClipRun run;
    run.mask = std::make_shared<Media::RenderBuffer>(direct3D->MaskFormat, Media::Direct3DService::SampleDesc{1, 0});
    run.copy = std::make_shared<Media::ResourceBuffer>(0, 0);
    return run;
}

void RenderVideoWorker::queueClipBegin(RenderSection section, const ClipRun& run)
{
    objectThread->addTask(0, [this, target = section.state.target, run] {
        if (!target)
            return;
        // The frame as it is when the run opens, and an empty mask of its size.
        if (auto copy = target->copyToResourceBuffer(true))
            *run.copy = std::move(*copy);
        run.mask->createTexture2D(target->getWidth(), target->getHeight());
        run.mask->createRenderTargetView();
        clearTarget(*direct3D, *run.mask);
    });
}

void RenderVideoWorker::queueClipComposite(RenderSection section, const ClipRun& run)
{
    objectThread->addTask(0, [this, s = std::move(section), run]() mutable { compositeClip(s, run); });
}

void RenderVideoWorker::compositeClip(RenderSection& s, const ClipRun& run)
{
    Media::RenderBuffer* target = s.state.target;
    if (!target || !run.copy->hasTexture() || !run.mask->getTexture())
        return;
    auto& shaders = Resource::ResourceService::Get().shaders();
    // frame = copy x m + frame x (1 - m): the copy as first colour, the mask as second.
    runPass(*direct3D, [&] { direct3D->setRenderBufferTarget(*target); }, run.copy->getTexture(),
        run.mask->createShaderResourceView(), nullptr, shaders.image(kDualSourceShader), blendState(kBlendSecondAlpha));
    if (s.anchorList && visibleClippingObject != 0)
        drawClipOverlay(*target, *run.mask);
}

// The preview shows the clipping shapes in the mask colour C (premultiplied, alpha a),
// drawn over the frame: frame = C x m + frame x (1 - a x m). The mask is read as alpha
// alone, so the pass takes a x m as its second colour and the straight colour C / a, opaque,
// as its first.
void RenderVideoWorker::drawClipOverlay(Media::RenderBuffer& target, Media::RenderBuffer& mask)
{
    const auto& c = requiredValues.clippingMaskColour;
    if (c[3] <= 0.0f)
        return;
    auto& shaders = Resource::ResourceService::Get().shaders();
    const uint32_t width = mask.getWidth();
    const uint32_t height = mask.getHeight();
    // Both pictures are written whole (the overwriting pass, the clear), so neither is
    // cleared to transparent first.
    auto coverage = Media::ResourceBuffer::createForFullDraw(width, height);
    const float alpha[4] = {0, 0, 0, c[3]};
    overlayConstants.update(alpha);
    runPass(*direct3D, [&] { direct3D->setRenderTarget(*coverage); }, mask.createShaderResourceView(), nullptr,
        &overlayConstants, shaders.image(kTintShader), blendState(kBlendOverwrite));
    auto colour = Media::ResourceBuffer::createForFullDraw(width, height);
    const float straight[4] = {c[0] / c[3], c[1] / c[3], c[2] / c[3], 1.0f};
    colour->clear(straight);
    runPass(*direct3D, [&] { direct3D->setRenderBufferTarget(target); }, colour->getTexture(), coverage->getTexture(),
        nullptr, shaders.image(kDualSourceShader), blendState(kBlendSecondAlpha));
}

void RenderVideoWorker::queueFrameEnd()
{
    objectThread->addTask(0, [this] { previousImage.reset(); });
}

void RenderVideoWorker::waitForQueued()
{
    objectThread->waitAll();
}

std::shared_ptr<Media::ImageBuffer> RenderVideoWorker::readBack(Media::RenderBuffer& frame)
{
    if (!frame.getTexture() || frame.getTexture()->samples() <= 1)
        return frame.readBackImage();
    auto resolved = frame.copyToResourceBuffer(true);
    auto image = Media::ImageBuffer::makeShared(resolved->getFormat(), int32_t(resolved->getWidth()),
        int32_t(resolved->getHeight()));
    resolved->readBack(image->data(), uint32_t(image->pitch()));
    return image;
}

std::shared_ptr<PreInputBuffer> RenderVideoWorker::createRenderingBuffer(Edit::Scene& scene, int32_t frame,
    int32_t mediaOffset, int32_t lastLayer)
{
    auto buffer = std::make_shared<RenderingBuffer>(direct3D->PixelFormat, direct3D->sampleDesc);
    auto cache = std::make_shared<ResourceCache>(requiredValues.temporaryCacheSize);
    QueuedRelease release(*objectThread, {buffer, cache});
    VideoWalkArgs args;
    args.scene = &scene;
    args.frame = frame;
    args.target = buffer.get();
    args.cache = cache.get();
    args.mediaOffset = mediaOffset;
    args.lastLayer = lastLayer;
    args.nested = true;
    SceneWalk::video(*this, args);
    return buffer;
}

void RenderVideoWorker::renderSceneFrame(Edit::Scene& scene, int32_t frame, SceneFrameCallback callback)
{
    auto buffer = std::make_shared<Media::RenderBuffer>(direct3D->PixelFormat, direct3D->sampleDesc);
    auto cache = std::make_shared<ResourceCache>(requiredValues.temporaryCacheSize);
    auto walked = std::make_shared<bool>(false);
    QueuedRelease release(*objectThread, {buffer, cache, walked},
        [buffer = buffer.get(), walked = walked.get(), callback = std::move(callback)] {
            callback(*walked ? readBack(*buffer) : nullptr);
        });
    VideoWalkArgs args;
    args.scene = &scene;
    args.frame = frame;
    args.target = buffer.get();
    args.cache = cache.get();
    // A scene refused as recursive delivers no picture: its empty frame belongs to this
    // nesting alone and must not stand in the cache for the scene's real frame.
    *walked = SceneWalk::video(*this, args);
}

} // namespace Render
