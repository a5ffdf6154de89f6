#pragma once
// A Direct3D service on the software Vulkan device for a test suite (validation layer on
// when installed; each test ends with no validation message), and pixels in and out of GPU
// buffers as floats for comparison with a CPU reference.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "media/Direct3DService.h"
#include "media/ResourceBuffer.h"
#include "system/Config.h"
#include "system/Log.h"
#include <cstdio>

namespace GpuTest {

using Pixel = std::array<float, 4>;

// Half floats keep 11 significant bits: a tolerance of a few steps at 1.0.
constexpr float kHalfTolerance = 2.0f / 1024.0f;

inline float halfToFloat(uint16_t h) { return static_cast<float>(std::bit_cast<_Float16>(h)); }
inline uint16_t floatToHalf(float f) { return std::bit_cast<uint16_t>(static_cast<_Float16>(f)); }

class Environment {
public:
    Environment()
    {
        // Only the software device on the build machines; a test run never picks a GPU.
        const char* lavapipe = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";
        if (!std::getenv("VK_ICD_FILENAMES") && std::filesystem::exists(lavapipe))
            setenv("VK_ICD_FILENAMES", lavapipe, 1);
        setenv("TARVOK2_GPU_VALIDATION", "1", 1);
        // Errors (validation messages among them) are shown with the failing test.
        System::Log::setSink([](const System::Log::Type& type, const char* source, const char* text) {
            if (type.level >= System::Log::ERROR.level)
                std::fprintf(stderr, "%s: %s\n", source, text);
        });
        user = System::Config::acquireUserDocument();
        Media::Direct3DService::acquire();
    }
    ~Environment()
    {
        Media::Direct3DService::release();
        user.reset();
        System::Log::setSink({});
    }
    std::shared_ptr<System::IniFile> user;
};

class Fixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { environment = new Environment(); }
    static void TearDownTestSuite()
    {
        delete environment;
        environment = nullptr;
    }
    void SetUp() override { messagesBefore = service().device().validationMessageCount(); }
    void TearDown() override
    {
        service().context().flush();
        EXPECT_EQ(service().device().validationMessageCount(), messagesBefore) << "Vulkan validation messages";
    }

    static Media::Direct3DService& service() { return Media::Direct3DService::Get(); }

    // A working-format buffer filled by f(x, y).
    static std::unique_ptr<Media::ResourceBuffer> makeBuffer(uint32_t w, uint32_t h,
        const std::function<Pixel(uint32_t, uint32_t)>& f)
    {
        std::vector<uint16_t> halves(size_t(w) * h * 4);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const Pixel p = f(x, y);
                for (int c = 0; c < 4; ++c)
                    halves[(size_t(y) * w + x) * 4 + c] = floatToHalf(p[c]);
            }
        auto buffer = std::make_unique<Media::ResourceBuffer>(0, 0);
        buffer->assignPixels(10, w, h, halves.data(), w * 8);
        return buffer;
    }

    static std::vector<Pixel> readPixels(const Media::ResourceBuffer& buffer)
    {
        const uint32_t w = buffer.getWidth(), h = buffer.getHeight();
        std::vector<uint16_t> halves(size_t(w) * h * 4);
        buffer.readBack(halves.data(), w * 8);
        std::vector<Pixel> pixels(size_t(w) * h);
        for (size_t i = 0; i < pixels.size(); ++i)
            for (int c = 0; c < 4; ++c)
                pixels[i][c] = halfToFloat(halves[i * 4 + c]);
        return pixels;
    }

    static ::testing::AssertionResult near(const Pixel& actual, const Pixel& expected, float tolerance = kHalfTolerance)
    {
        for (int c = 0; c < 4; ++c)
            if (!(std::fabs(actual[c] - expected[c]) <= tolerance * std::max(1.0f, std::fabs(expected[c]))))
                return ::testing::AssertionFailure() << "(" << actual[0] << ", " << actual[1] << ", " << actual[2]
                                                     << ", " << actual[3] << ") is not (" << expected[0] << ", "
                                                     << expected[1] << ", " << expected[2] << ", " << expected[3] << ")";
        return ::testing::AssertionSuccess();
    }

    static inline Environment* environment = nullptr;
    uint32_t messagesBefore = 0;
};

} // namespace GpuTest
