// A filter that does not serve its media through the default operation loses its input
// before the error, so no caller's pointer keeps a buffer the chain has given up.
#include <gtest/gtest.h>

#include "EffectTestSupport.h"
#include "media/AudioBuffer.h"
#include "media/GpuTestSupport.h"
#include "media/ResourceBuffer.h"

namespace {

// Tracks its own end.
struct TrackedAudio : Media::AudioBuffer {
    explicit TrackedAudio(bool& gone) : gone(gone) {}
    ~TrackedAudio() override { gone = true; }
    bool& gone;
};

TEST(EffectBaseFilterTest, DefaultFiltersReleaseTheirInputThenThrow)
{
    EffectTest::BlurLike effect;
    // The defaults never look at the section.
    alignas(std::max_align_t) unsigned char storage[64] = {};
    auto& section = reinterpret_cast<Render::RenderSection&>(storage);

    GpuTest::Environment gpu;
    std::unique_ptr<Media::ResourceBuffer> videoOut, videoIn = std::make_unique<Media::ResourceBuffer>(4, 4, 10);
    try {
        effect.filterVideo(videoOut, section, videoIn);
        ADD_FAILURE() << "filterVideo returned";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("not implement."), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("Effect::EffectBase::filterVideo"), std::string::npos);
    }
    EXPECT_EQ(videoIn, nullptr);
    EXPECT_EQ(videoOut, nullptr);

    bool gone = false;
    std::unique_ptr<Media::AudioBuffer> audioOut, audioIn = std::make_unique<TrackedAudio>(gone);
    try {
        effect.filterAudio(audioOut, section, audioIn);
        ADD_FAILURE() << "filterAudio returned";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(gone) << "the input must be gone before the error leaves the filter";
        EXPECT_NE(std::string(e.what()).find("Effect::EffectBase::filterAudio"), std::string::npos);
    }
    EXPECT_EQ(audioIn, nullptr);
    EXPECT_EQ(audioOut, nullptr);
}

} // namespace
