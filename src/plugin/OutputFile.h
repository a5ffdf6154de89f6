#pragma once
// One export job: the range of the scene it writes, the frames and sound it pulls from the
// read-ahead, its progress and its abort flag. A writer derives from it and writes the
// whole file in save(), on the output worker; the main thread reads the progress and sets
// the abort flag meanwhile, so both are atomic.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "media/ImageBuffer.h"
#include "media/RawAudioBuffer.h"

namespace Edit {
class Scene;
}

namespace Plugin {

// Where a job's pictures and sound come from: the output service's read-ahead caches, or
// a test's own frames. Frames asked for are already clamped to the scene.
class OutputFrameSource {
public:
    virtual ~OutputFrameSource() = default;
    // Empties the caches and sets both read-ahead depths to 1.
    virtual void reset() = 0;
    // The frame in the DXGI format (straight alpha for formats 28 and 87 when asked), or
    // none when it could not be rendered.
    virtual std::shared_ptr<Media::ImageBuffer> video(int32_t frame, int32_t lastFrame, int32_t format,
        bool straightAlpha) = 0;
    // The frame's sound as 2-channel samples of the tag (1: 16-bit, 3: float), or none.
    virtual std::shared_ptr<Media::RawAudioBuffer> audio(int32_t frame, int32_t lastFrame, uint32_t formatTag) = 0;
    // Depths are 1 to 64.
    virtual void setVideoDepth(uint32_t depth) = 0;
    virtual void setAudioDepth(uint32_t depth) = 0;
};

class OutputFile {
public:
    // What a job keeps of its scene; taken on the main thread when the job is made.
    struct SceneInfo {
        int32_t width = 0;
        int32_t height = 0;
        int32_t rate = 30;
        int32_t scale = 1;
        int32_t audioRate = 44100;
        int32_t lastFrame = 0;
        int32_t cursorFrame = 0;
        int32_t rangeStart = -1;
        int32_t rangeEnd = -1;
        static SceneInfo of(const Edit::Scene& scene);
        // The edit service's current scene; none without one.
        static std::optional<SceneInfo> current();
    };

    static constexpr uint32_t kMinDepth = 1;
    static constexpr uint32_t kMaxDepth = 64;
    // The depth of the built-in writers that write every frame of the range: frames up to
    // four ahead render while the writer converts and writes the one before them, so a frame's
    // way through the render threads is hidden behind the writes even on a busy machine.
    static constexpr uint32_t kWriterDepth = 8;

    // Resets the source and computes the export range: the whole scene, or its selection
    // clamped to the scene.
    OutputFile(const SceneInfo& scene, std::u16string path, bool notify, OutputFrameSource& source);
    virtual ~OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // The writer's whole export; true when the file was written completely (a cancelled
    // export that left a valid file counts as written).
    virtual bool save() = 0;
    // Throws, naming the path and the reason, when a file the job would write cannot be
    // written as a file (the path names a folder or a FIFO): the export is refused before
    // anything is rendered. The base checks the job's path.
    virtual void checkTargets() const;

    // Frame f clamped to the scene; variant 1 asks straight alpha for the 8-bit RGBA formats.
    std::shared_ptr<Media::ImageBuffer> getVideoFrame(int32_t frame, int32_t format, int32_t variant);
    std::shared_ptr<Media::RawAudioBuffer> getAudioFrame(int32_t frame, uint32_t formatTag);
    // The samples of frame f as silence in the tag's format (for sound that was not rendered).
    std::shared_ptr<Media::RawAudioBuffer> makeSilence(int32_t frame, uint32_t formatTag) const;
    // Sample frames [start, start + count) of the export's sound into the buffer; fewer
    // past the scene's end. A frame whose sound was not rendered gives silence.
    void readAudioSamples(int64_t start, int64_t count, uint32_t formatTag, Media::RawAudioBuffer& buffer);
    // 0 becomes 1; values above 64 (and negative ones handed in as unsigned) become 64.
    void setVideoPrefetchDepth(uint32_t depth);
    void setAudioPrefetchDepth(uint32_t depth);
    uint32_t getVideoPrefetchDepth() const { return videoDepth; }
    uint32_t getAudioPrefetchDepth() const { return audioDepth; }
    static uint32_t clampDepth(uint32_t depth);

    // The first sample of frame k: round(audio rate x k x scale / rate), half away from zero.
    int64_t firstSampleOf(int64_t frame) const;

    const std::u16string& getPath() const { return path; }
    const SceneInfo& getScene() const { return scene; }
    int32_t getStartFrame() const { return startFrame; }
    int32_t getFrameCount() const { return frameCount; }
    int32_t getLastFrame() const { return scene.lastFrame; }
    int64_t getAudioStart() const { return audioStart; }
    int64_t getAudioCount() const { return audioCount; }
    bool hasSelection() const { return selection; }
    bool getNotify() const { return notify; }

    void setProgress(int32_t done, int32_t total)
    {
        progressTotal.store(total, std::memory_order_relaxed);
        progressDone.store(done, std::memory_order_relaxed);
    }
    int32_t getProgressDone() const { return progressDone.load(std::memory_order_relaxed); }
    int32_t getProgressTotal() const { return progressTotal.load(std::memory_order_relaxed); }
    void requestAbort() { abortFlag.store(true); }
    bool isAborted() const { return abortFlag.load(); }

    int64_t startTime = 0; // steady milliseconds, set when the job is queued

protected:
    const std::u16string path;
    const bool notify;

private:
    SceneInfo scene;
    OutputFrameSource& source;
    int32_t startFrame = 0;
    int32_t frameCount = 0;
    int64_t audioStart = 0;
    int64_t audioCount = 0;
    bool selection = false;
    uint32_t videoDepth = 1;
    uint32_t audioDepth = 1;
    std::atomic<int32_t> progressDone{0};
    std::atomic<int32_t> progressTotal{0};
    std::atomic<bool> abortFlag{false};
};

} // namespace Plugin
