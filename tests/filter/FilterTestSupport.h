#pragma once
// The filter tests: one set of services for the whole executable, a chain per test, CPU
// references of the passes, and pixel comparisons with the tolerances of the passes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "FilterHarness.h"
#include "effect/EffectService.h"
#include "media/Direct3DService.h"

namespace FilterTest {

using FilterHarness::Picture;
using FilterHarness::Pixel;

// One pass of plain arithmetic; several passes or running sums; a bilinear sampler.
constexpr float kOnePass = 1.0f / 1024.0f;
constexpr float kPasses = 1.0f / 256.0f;
constexpr float kSampler = 1.0f / 255.0f;

class Environment : public ::testing::Environment {
public:
    void SetUp() override { services = std::make_unique<FilterHarness::Services>(); }
    void TearDown() override { services.reset(); }
    std::unique_ptr<FilterHarness::Services> services;
};

class Fixture : public ::testing::Test {
protected:
    void SetUp() override { messages = device().validationMessageCount(); }
    void TearDown() override
    {
        Media::Direct3DService::Get().context().flush();
        EXPECT_EQ(device().validationMessageCount(), messages) << "Vulkan validation messages";
    }
    static Platform::GpuDevice& device() { return Media::Direct3DService::Get().device(); }

    // A chain of one filter with the given effect-section lines, run on the picture.
    static FilterHarness::Result runOne(const std::string& section, const Picture& input,
        const std::function<void(FilterHarness::Chain&)>& setup = {})
    {
        FilterHarness::Chain chain;
        if (setup)
            setup(chain);
        chain.add(section);
        return chain.run(input);
    }
    template <class T>
    static std::shared_ptr<T> defaultEffect(const char16_t* name)
    {
        return Effect::EffectService::get()->getDefaultEffect<T>(name);
    }

    uint32_t messages = 0;
};

inline Picture filled(uint32_t w, uint32_t h, Pixel p) { return Picture(w, h, p); }
inline Picture made(uint32_t w, uint32_t h, const std::function<Pixel(uint32_t, uint32_t)>& f)
{
    Picture picture(w, h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            picture.at(x, y) = f(x, y);
    return picture;
}
// A reproducible pseudo-random opaque-ish picture.
inline Picture noisy(uint32_t w, uint32_t h, uint32_t seed = 1)
{
    return made(w, h, [seed](uint32_t x, uint32_t y) {
        auto r = [&](uint32_t k) {
            uint32_t v = (x * 73856093u) ^ (y * 19349663u) ^ (k * 83492791u) ^ (seed * 2654435761u);
            v ^= v >> 13;
            v *= 0x5bd1e995u;
            v ^= v >> 15;
            return float(v % 1000u) / 999.0f;
        };
        const float a = 0.25f + 0.75f * r(3);
        return Pixel{r(0) * a, r(1) * a, r(2) * a, a};
    });
}

inline ::testing::AssertionResult near(const Pixel& actual, const Pixel& expected, float tolerance)
{
    for (int c = 0; c < 4; ++c)
        if (!(std::fabs(actual[c] - expected[c]) <= tolerance * std::max(1.0f, std::fabs(expected[c]))))
            return ::testing::AssertionFailure() << "(" << actual[0] << ", " << actual[1] << ", " << actual[2] << ", "
                                                 << actual[3] << ") is not (" << expected[0] << ", " << expected[1]
                                                 << ", " << expected[2] << ", " << expected[3] << ")";
    return ::testing::AssertionSuccess();
}

// Every pixel of two pictures of one size within the tolerance; the first miss is named.
inline ::testing::AssertionResult same(const Picture& actual, const Picture& expected, float tolerance)
{
    if (actual.width != expected.width || actual.height != expected.height)
        return ::testing::AssertionFailure() << actual.width << "x" << actual.height << " is not " << expected.width
                                             << "x" << expected.height;
    for (uint32_t y = 0; y < actual.height; ++y)
        for (uint32_t x = 0; x < actual.width; ++x)
            if (auto r = near(actual.at(x, y), expected.at(x, y), tolerance); !r)
                return r << " at (" << x << ", " << y << ")";
    return ::testing::AssertionSuccess();
}

// A pixel outside the picture: transparent black, or the nearest edge pixel.
inline Pixel texel(const Picture& p, int64_t x, int64_t y, bool clampEdge = false)
{
    if (clampEdge) {
        x = std::clamp<int64_t>(x, 0, p.width - 1);
        y = std::clamp<int64_t>(y, 0, p.height - 1);
    }
    if (x < 0 || y < 0 || x >= p.width || y >= p.height)
        return {0, 0, 0, 0};
    return p.at(uint32_t(x), uint32_t(y));
}

} // namespace FilterTest
