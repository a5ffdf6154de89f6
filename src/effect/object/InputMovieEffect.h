#pragma once
// What the media inputs (movie, sound, scene and waveform) share: the media information,
// read lazily and again whenever the media generation moves; the mapping of an object's
// time to a source time through the playback range, the speed over the sections, loop and
// backwards play; and the keeping of the object's length and range in step with the media
// when the user edits. The effect itself owns the items; this part holds pointers to them.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "cache/CacheService.h"
#include "media/YUVformat.h"
#include "effect/EffectRequest.h"
#include "effect/SectionTime.h"

namespace Edit {
class Object;
class Scene;
}
namespace Render {
class RenderSection;
}
namespace Media {
class AudioBuffer;
class ResourceBuffer;
}

namespace Effect {

class EffectBase;
class EffectItemCheck;
class EffectItemFile;
class EffectItemNumber;
class EffectItemScene;
class MovementDefine;

class InputMovieEffect : public Cache::CacheInstance {
public:
    enum Mode : int32_t { kVideoMode = 1, kAudioMode = 2 };

    struct Range {
        double start = 0;
        double end = 0;
    };
    // An object's frames: first and last (inclusive) and its section boundaries as
    // offsets from the first.
    struct Frames {
        int32_t start = 0;
        int32_t end = 0;
        std::span<const int32_t> sections;
    };

    // The smallest speed (as a rate, 1 = 100 %) at which an edit still refits the object:
    // slower playback would stretch it without end.
    static constexpr float kFitSpeedFloor = 0.0999999f;
    // Frames after the drawn one that a file played by speed has decoded in advance.
    static constexpr int32_t kFramesAhead = 3;

    InputMovieEffect(EffectItemNumber& position, EffectItemNumber& speed, EffectItemFile* file,
        EffectItemScene* scene, EffectItemCheck* loop, int32_t mode);
    virtual ~InputMovieEffect() = default;
    InputMovieEffect(const InputMovieEffect&) = delete;
    InputMovieEffect& operator=(const InputMovieEffect&) = delete;

    // Media information. The video and audio workers read it at once: it is built under
    // the effect's own lock, and each field is atomic for the readers beside a build.
    std::atomic<double> mediaLength{0};
    std::atomic<double> frameRate{0};
    std::atomic<int32_t> trackCount{0};
    std::atomic<int32_t> infoGeneration{0};
    std::atomic<bool> hasVideo{false};
    std::atomic<bool> hasAudio{false};
    std::atomic<bool> isYUY2{false};
    std::atomic<bool> isYC48{false};

    EffectItemNumber* positionItem;
    EffectItemNumber* speedItem;
    EffectItemFile* fileItem;
    EffectItemScene* sceneItem;
    EffectItemCheck* loopItem;
    int32_t mode;

    // The file, or for the scene input the scene's source name.
    std::u16string getFilePath() const;
    // Whether the media is usable; opens the file only when the generation moved.
    bool refreshMediaInfo();
    // Forgets the information: the next use reads it again.
    void clearMediaInfo();
    // The information is current (no new read needed) and the media usable.
    bool isMediaInfoCurrent() const;

    // Position and speed.
    bool isPositionFixed() const;
    bool isPlayRange() const;
    bool isSpeedConstant() const;
    bool isLooping() const;
    bool isBackwards() const;
    Range getPlayRange() const;
    double wrapPosition(double x, const Range& range) const;
    double getPositionAtFrame(const Edit::Scene& scene, const Frames& object, double frame) const;
    // framesAhead: the position that many frames after the section's, for a position played
    // by speed (a position item follows its own curve).
    double getVideoPosition(Render::RenderSection& section, int32_t framesAhead = 0) const;
    double getAudioPosition(Render::RenderSection& section) const;
    double getSpeedRate(Render::RenderSection& section) const;
    double getElapsedSourceTime(Render::RenderSection& section) const;
    // Where the sound of the section's frame starts in the source (the audio cache's
    // offset): the frame's first sample reads at the audio position forwards; backwards,
    // the frame covers the window that ends there. False when the frame is silent.
    bool getAudioReadOffset(Render::RenderSection& section, double& offset) const;

    // Edits.
    bool fitObjectLength(const EffectRequest& request, bool resetRange);
    bool onSpeedChanged(const EffectRequest& request);
    bool adjustRangeToObject(const EffectRequest& request);
    bool setFilePath(const EffectRequest& request, const std::u16string& path);
    bool onFileChanged(const EffectRequest& request);
    // The information tooltip of the file: true when one was shown.
    bool showInfo();
    // The text of that tooltip; empty for an empty path.
    std::u16string getInfoText();

    // The movements the position item offers: the listed ones and "再生範囲".
    static void appendPlayRange(std::vector<MovementDefine*>& list);
    // The position item's frame display: seconds to the shown frame number and back.
    // first: the control's flag (set: frames count from 0). Both leave the value as it is
    // while the media is unusable or has no frame rate.
    double positionToFrame(double seconds, bool first);
    double frameToPosition(double shown, bool first);

protected:
    // Marks the open transaction: the object changed (and the scene rebuilds).
    static void markObjectChanged(const EffectRequest& request, bool rebuild);
    static Frames framesOf(const Edit::Object& object);
    static Frames framesOf(const Render::RenderSection& section);
    // Undo records taken before an edit changes the object or the effect.
    static void recordObject(const EffectRequest& request);
    static void recordEffect(const EffectRequest& request);
    // The caches (the service may come after the effect's construction).
    Cache::CacheService* caches() const;
    // The track of every cache request (the scene input reads track 0).
    virtual int32_t getRequestTrack() const { return 0; }
    // The bodies of the video and audio slots that the media inputs share.
    void readVideoFrame(std::unique_ptr<Media::ResourceBuffer>& out, Render::RenderSection& section,
        const Media::YUVformat::Choice& choice);
    void preloadVideoFrame(Render::RenderSection& section);
    void readAudio(std::unique_ptr<Media::AudioBuffer>* out, Render::RenderSection& section);

private:
    static Edit::Scene* requestScene(const EffectRequest& request);
    bool refreshScene();
    bool refreshFile();
    // The position before wrapping at the section's time, and whether it is fixed.
    double rawPosition(Render::RenderSection& section, bool withMediaOffset, int32_t framesAhead = 0) const;

    mutable std::mutex infoMutex;
};

} // namespace Effect
