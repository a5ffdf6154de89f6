#pragma once
// Runs built-in filter bodies outside a render: the services the filters use, started in
// the program's start-up order; one object on a scene with the filters of a chain, their
// items set from the project file's effect-section text; a CPU picture uploaded into a
// working buffer, the chain run through the render section's own filter walk, and the
// picture, its size and the placement adjustment read back (or "no picture"). The object's
// output records every separate drawing a filter makes through the section and draws it
// 1:1 into a frame target of the scene's size. Sound runs the same way, one frame's block
// at a time, mixed with the section's gains as the audio output mixes it.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "render/RenderSection.h"
#include "render/ResourceCache.h"
#include "system/IniFile.h"

namespace FilterHarness {

using Pixel = std::array<float, 4>; // premultiplied R, G, B, A

struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<Pixel> pixels;

    Picture() = default;
    Picture(uint32_t width, uint32_t height, Pixel fill = {0, 0, 0, 0})
        : width(width), height(height), pixels(size_t(width) * height, fill)
    {
    }
    Pixel& at(uint32_t x, uint32_t y) { return pixels[size_t(y) * width + x]; }
    const Pixel& at(uint32_t x, uint32_t y) const { return pixels[size_t(y) * width + x]; }
};

// The services, held for the life of the process that runs filters (one per process).
class Services {
public:
    // dataFolder: where the file-name variables point (a fresh temporary folder when empty).
    explicit Services(const std::string& dataFolder = {});
    ~Services();
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

private:
    struct Held;
    std::unique_ptr<Held> held;
};

// Uploads as half floats into a working buffer; reads one back as floats.
Media::ResourceBufferPtr upload(const Picture& picture);
Picture readBack(const Media::ResourceBuffer& buffer);

// A picture the object's output received: its size, the placement's position offsets, and
// the drawing's index and count (what scripts read as obj.index and obj.num).
struct Drawing {
    uint32_t width = 0;
    uint32_t height = 0;
    float x = 0;
    float y = 0;
    int32_t index = 0;
    int32_t count = 0;
};

struct Result {
    bool picture = false;          // false: the chain returned no picture
    Picture image;
    Effect::OutputView placement;  // the section's placement adjustment afterwards
    std::vector<Drawing> drawings; // the separate drawings, in the order they were made
    Picture frame;                 // the frame target (the scene's size) when anything was drawn
};

// One object, 0 ... length - 1 frames long, on layer 0 of a scene of the given rate, with
// a chain of filters; the section stands at frame.
class Chain {
public:
    Chain();
    ~Chain();

    void setFrame(int32_t frame) { frame_ = frame; }
    void setLength(int32_t length) { length_ = length; }
    void setRate(int32_t rate, int32_t scale);
    // The frame target's size (1920 x 1080 unless set).
    void setFrameSize(int32_t width, int32_t height);
    // Whether separate drawings are drawn into the frame as well as recorded (on unless set;
    // off measures a body without the output's drawing).
    void setDrawingsDrawn(bool drawn);

    // Adds a registered filter with the items of one effect section ("effect.name" names
    // it; the other keys are item values as the project file writes them). Throws for an
    // unknown name.
    Effect::EffectBase& add(const std::string& sectionText);
    Effect::EffectBase& add(const System::IniFile::SectionRef& section);
    // Adds an effect made elsewhere (tests that watch the walk).
    void add(std::shared_ptr<Effect::EffectBase> effect);
    // Every section of an INI document with "effect.name", in file order.
    void addAll(System::IniFile& document);

    // Runs the chain on the picture (the section made afresh at the frame).
    Result run(const Picture& input);
    // Runs on a buffer; the section stays for inspection.
    Media::ResourceBufferPtr run(Media::ResourceBufferPtr input);
    Render::RenderSection& section() { return section_; }
    // The named buffers of the run's frame (what scripts and masks store under "*name").
    Render::ResourceCache& namedBuffers() { return *cache; }

    // Runs the chain's sound filters on interleaved stereo samples at the rate, in blocks of
    // one video frame from frame 0, and returns the mix (interleaved stereo) with the
    // section's gains applied.
    std::vector<float> runAudio(const std::vector<float>& interleaved, int32_t audioRate);

    // What the object's output received in a run (the harness's own).
    struct Recorder;
    Edit::Scene& scene() { return scene_; }

private:
    void prepare();

    Edit::Scene scene_{0, 0};
    Edit::ObjectRef object;
    std::shared_ptr<Recorder> recorder;
    std::unique_ptr<Media::RenderBuffer> frameTarget;
    std::unique_ptr<Render::ResourceCache> cache;
    Render::RenderSection section_;
    // The frame's named buffers (scripts keep their temporary buffer there).
    Render::ResourceCache cache_{int64_t(1) << 28};
    int32_t frame_ = 0;
    int32_t length_ = 100;
};

} // namespace FilterHarness
