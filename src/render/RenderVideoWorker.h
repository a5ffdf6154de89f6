#pragma once
// Renders video frames. A requester posts a frame request with a completion; the frame
// thread takes the project's read access, walks the scene, lets the object thread draw what
// the walk queued, flushes the GPU and hands the finished frame to the completion. The
// worker also keeps the preview overlay settings ("Render.video"), the preview's handle
// list and the picture of the object drawn last (the previous-object input reads it).
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "media/ConstantBufferCommon.h"
#include "media/Direct3DService.h"
#include "media/RenderBuffer.h"
#include "render/PreInputBuffer.h"
#include "render/ReadAccess.h"
#include "render/RenderSeams.h"
#include "render/RenderTaskType.h"
#include "render/SceneWalk.h"
#include "system/Config.h"
#include "system/IniFile.h"
#include "system/WorkerThread.h"

namespace Media {
class ImageBuffer;
class ResourceBuffer;
}

namespace Render {

class RenderVideoWorker : public VideoWalkWorker {
public:
    using Callback = std::function<void(int32_t frame, Media::RenderBuffer& target, Anchor::AnchorList& anchors)>;
    using SceneFrameCallback = std::function<void(std::shared_ptr<Media::ImageBuffer> image)>;

    // The two values the worker cannot do without.
    struct Required {
        int32_t temporaryCacheSize = 0;              // pixels
        std::array<float, 4> clippingMaskColour{};   // premultiplied by its alpha
    };

    // A scene rendered into a target that an effect keeps.
    class RenderingBuffer : public PreInputBuffer, public Media::RenderBuffer {
    public:
        using Media::RenderBuffer::RenderBuffer;
    };

    // Reads "TemporaryImageCacheSize" (system.conf, "Config") and "ClippingObjectMask"
    // (style.conf, "Color") through the setting service; throws when either is missing or
    // malformed, and nothing is started.
    RenderVideoWorker();
    RenderVideoWorker(ProjectSource project, const Required& required);
    ~RenderVideoWorker() override;

    static Required readRequired(const System::IniFile::SectionRef& config, const System::IniFile::SectionRef& color);

    // Where the callback gets the finished frame: on the frame thread, which waits for it; or
    // on the hand-over thread with the frame's picture taken over, while the frame thread
    // goes on with the next frame (a long read-back and conversion overlaps the next render).
    enum class Delivery { kOnFrameThread, kHandedOver };

    // Inside a handed-over playback or export callback: the number of the drawing its frame holds. A
    // later frame that draws the same is handed the same picture with the same number, so
    // what the taker made of it before still stands. 0 elsewhere.
    static uint64_t deliveredDrawing();
    // Lets the pictures kept for still playback and export frames, and the objects' kept
    // filtered pictures, go after the frames queued now.
    void forgetStillPicture();

    // Returns at once; a preview request first withdraws the preview requests still queued.
    void requestTask(RenderTaskType type, int32_t frame, Callback callback,
        Delivery delivery = Delivery::kOnFrameThread);

    // A scene walked now, on the calling thread, with the nested key; the picture is complete
    // once the object thread has run what is queued so far.
    std::shared_ptr<PreInputBuffer> createRenderingBuffer(Edit::Scene& scene, int32_t frame, int32_t mediaOffset,
        int32_t lastLayer);
    // A scene walked now; the completion runs on the object thread with the frame read back
    // (with no image when the walk failed, so that a waiting cache entry ends).
    void renderSceneFrame(Edit::Scene& scene, int32_t frame, SceneFrameCallback callback);

    // The frame in its own format and size; a multisampled frame is resolved first.
    static std::shared_ptr<Media::ImageBuffer> readBack(Media::RenderBuffer& frame);

    // The picture of the object drawn last in this frame; the object thread's tasks only.
    Media::ResourceBuffer* getPreviousImage() const { return previousImage.get(); }
    // The taker may change it, so a picture shared with the cache comes as a copy.
    std::unique_ptr<Media::ResourceBuffer> takePreviousImage()
    {
        auto image = std::move(previousImage);
        Media::ResourceBuffer::ownedCopy(image);
        return image;
    }

    Worker::WorkerThread& frameWorker() { return *frameThread; }
    Worker::WorkerThread& objectWorker() { return *objectThread; }
    Worker::WorkerThread& handOverWorker() { return *handOverThread; }
    const Required& required() const { return requiredValues; }

    // "Render.video": plain values the display commands change and the renders read.
    int32_t gridXY = 0;
    int32_t cameraGrid = 1;
    int32_t visibleClippingObject = 1;
    int32_t cameraFreeView = 0;
    // The frame playback shows now, written by the player.
    std::atomic<int32_t> playbackFrame{0};

    const char* walkerName() const override { return "RenderVideoWorker"; }

    // The walk's queue.
    void queueFrameStart(Edit::Scene& scene, Media::RenderBuffer* target) override;
    void queueObject(RenderSection section) override;
    void queueControl(RenderSection section) override;
    ClipRun openClipRun() override;
    void queueClipBegin(RenderSection section, const ClipRun& run) override;
    void queueClipComposite(RenderSection section, const ClipRun& run) override;
    void queueFrameEnd() override;
    void waitForQueued() override;

private:
    void runFrameTask(RenderTaskType type, int32_t frame, const Callback& callback, Delivery delivery);
    // The walk of the frame and the drawing it queues, under the frame's read access.
    void walkFrame(ReadAccess& access, RenderTaskType type, int32_t frame, Media::RenderBuffer& target,
        ResourceCache& cache);
    void runObjectTask(RenderSection& section);
    // The object's filters applied to its input, or their picture kept from an earlier frame.
    std::unique_ptr<Media::ResourceBuffer> filterObject(RenderSection& section,
        std::unique_ptr<Media::ResourceBuffer> image);
    void runControlTask(RenderSection& section);
    void compositeClip(RenderSection& section, const ClipRun& run);
    void drawClipOverlay(Media::RenderBuffer& target, Media::RenderBuffer& mask);
    // Runs an effect's work on the object thread: a failure skips the object.
    template <class F>
    void effectTask(F&& f);

    Media::Direct3DService* direct3D;
    ProjectSource project;
    Required requiredValues;
    System::Config::Section config{"Render.video"};
    System::Config::Int configGridXY{config, "GridXY", &gridXY, 0};
    System::Config::Int configCameraGrid{config, "CameraGrid", &cameraGrid, 1};
    System::Config::Int configVisibleClippingObject{config, "VisibleClippingObject", &visibleClippingObject, 1};
    System::Config::Int configCameraFreeView{config, "CameraFreeView", &cameraFreeView, 0};
    std::unique_ptr<System::Config::SectionSaver> configSaver;
    Seams::AnchorListPtr anchors;
    std::unique_ptr<Media::ResourceBuffer> previousImage;
    // The filtered picture of an object whose filters stay put (StillFrame::appendFilters) and
    // whose input is a picture of the cache, by scene and layer: a later frame that gives it
    // the same input picture has its filters' result again without running them, so a
    // blurred picture that only moves is blurred once. Frame starts that pass without a
    // use let it go. The object thread's alone.
    struct FilteredPicture {
        std::string key;
        std::unique_ptr<Media::ResourceBuffer> input; // a view held so that its picture stays the same one
        std::unique_ptr<Media::ResourceBuffer> picture;
        int32_t startsUnused = 0;
    };
    std::map<std::pair<const Edit::Scene*, int32_t>, FilteredPicture> filteredPictures;
    // The last playback picture with the key of its drawing when nothing in it changes with
    // time (StillFrame): a later frame of the same key is handed this picture again, undrawn.
    // The frame thread's alone.
    struct StillPicture {
        std::string key;
        std::shared_ptr<Media::RenderBuffer> picture;
        uint64_t drawing = 0;
    };
    // One kept picture for playback and one for export, so that neither lets the other's go.
    StillPicture stillPictures[2];
    StillPicture& stillPictureOf(RenderTaskType type) { return stillPictures[type == kPlaybackTask ? 0 : 1]; }
    // Drawing numbers are unique in the process: the pictures made of them are shared by number.
    static std::atomic<uint64_t> drawings;
    Media::ConstantBufferCommon overlayConstants{16};
    std::unique_ptr<Worker::WorkerThread> frameThread;
    std::unique_ptr<Worker::WorkerThread> objectThread;
    std::unique_ptr<Worker::WorkerThread> handOverThread;
    // The anchors a handed-over callback is given: a one-off frame has none, and the frame
    // thread's list is cleared by the next frame meanwhile.
    Seams::AnchorListPtr handOverAnchors;
};

} // namespace Render
