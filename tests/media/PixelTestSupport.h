#pragma once
// Pixel tests of the embedded shaders: float pictures in and out of working-format buffers,
// the shaders and states by index, and a comparison with the CPU reference.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "GpuTestSupport.h"
#include "ShaderPixelReference.h"
#include "media/ConstantBufferCommon.h"
#include "media/Direct3DService.h"
#include "media/HalfFloat.h"
#include "media/PixelFormat.h"
#include "media/PixelShader.h"
#include "media/ResourceBuffer.h"
#include "media/YUVformat.h"
#include "shader/BlendStateList.h"
#include "shader/SamplerStateList.h"
#include "shader/ShaderSetNames.h"

class GpuPixelTest : public GpuTest::Fixture {
protected:
    using FloatImage = ShaderPixelReference::FloatImage;
    using Texel = ShaderPixelReference::Texel;

    // The colour tables the program ships (the service finds no setting service in tests).
    static void loadShippedYuvTables()
    {
        System::IniFile ini;
        ini.loadFile(u"" TARVOK2_ASSET_DIR "/system.conf");
        Media::YUVformat::InitializeColorTable(ini);
    }

    static std::unique_ptr<Media::ResourceBuffer> upload(const FloatImage& image)
    {
        auto working = image.toWorking();
        auto buffer = std::make_unique<Media::ResourceBuffer>(0, 0);
        buffer->assignPixels(Media::PixelFormat::kRGBA16F, uint32_t(image.width), uint32_t(image.height),
            working->data(), uint32_t(working->pitch()));
        return buffer;
    }

    static FloatImage readBack(Media::ResourceBuffer& buffer)
    {
        auto image = Media::ImageBuffer::makeShared(Media::PixelFormat::kRGBA16F, int32_t(buffer.getWidth()),
            int32_t(buffer.getHeight()));
        buffer.readBack(image->data(), uint32_t(image->pitch()));
        return FloatImage::fromWorking(*image);
    }

    static std::unique_ptr<Media::PixelShader> imageShader(size_t index)
    {
        auto shader = std::make_unique<Media::PixelShader>();
        shader->loadEmbedded(Shader::ShaderSetNames::kImage.at(index));
        return shader;
    }

    static Platform::GpuBlendState* blendState(int index)
    {
        return Shader::BlendStateList::shared()[index].createResource();
    }

    void bindSampler(int index)
    {
        service().bindPixelSampler0(Shader::SamplerStateList::shared()[index].createResource());
    }

    // Every stored element (byte, or 16-bit word for 8-byte formats) of the rows within one
    // step (two for words), plus slack, of the expected image of the same format and size.
    static void expectBytesNear(const Media::ImageBuffer& image, const Media::ImageBuffer& expected,
        const std::string& what, int32_t slack = 0)
    {
        ASSERT_EQ(image.format(), expected.format()) << what;
        ASSERT_EQ(image.width(), expected.width()) << what;
        ASSERT_EQ(image.height(), expected.height()) << what;
        const Media::PixelFormat& entry = *Media::PixelFormat::find(image.format());
        const bool wide = entry.pixelBytes == 8;
        const bool signedWords = image.format() == Media::PixelFormat::kYC48;
        int failures = 0;
        for (int32_t y = 0; y < image.height(); ++y) {
            const int32_t count = int32_t(entry.minimumPitch(image.width())) / (wide ? 2 : 1);
            for (int32_t i = 0; i < count; ++i) {
                int32_t got, want;
                if (wide) {
                    uint16_t a, b;
                    std::memcpy(&a, image.row(y) + i * 2, 2);
                    std::memcpy(&b, expected.row(y) + i * 2, 2);
                    got = signedWords ? int16_t(a) : a;
                    want = signedWords ? int16_t(b) : b;
                } else {
                    got = image.row(y)[i];
                    want = expected.row(y)[i];
                }
                if (std::abs(got - want) <= (wide ? 2 : 1) + slack)
                    continue;
                if (++failures <= 5)
                    ADD_FAILURE() << what << " row " << y << " element " << i << ": got " << got << ", expected "
                                  << want;
            }
        }
    }

    // Every texel within the half-float tolerance of the reference (the reference rounded
    // to half floats first, as the buffer stores it).
    static void expectNear(const FloatImage& actual, const FloatImage& expected, const std::string& what,
        float extra = 0.0f)
    {
        ASSERT_EQ(actual.width, expected.width) << what;
        ASSERT_EQ(actual.height, expected.height) << what;
        int failures = 0;
        const FloatImage rounded = expected.rounded();
        for (int32_t y = 0; y < actual.height; ++y)
            for (int32_t x = 0; x < actual.width; ++x)
                for (int c = 0; c < 4; ++c) {
                    const float want = rounded.at(x, y)[c], got = actual.at(x, y)[c];
                    if (std::abs(got - want) <= ShaderPixelReference::tolerance(want) + extra
                        || (std::isinf(want) && got == want))
                        continue;
                    if (++failures <= 5)
                        ADD_FAILURE() << what << " at (" << x << ", " << y << ") channel " << c << ": got " << got
                                      << ", expected " << want;
                }
    }
};

// An image of the format with every byte of its rows set; YC48 channels kept in the range
// of real pictures (4096 for 1.0).
inline std::shared_ptr<Media::ImageBuffer> patternImage(int32_t format, int32_t width, int32_t height, uint32_t seed)
{
    using Media::PixelFormat;
    auto image = Media::ImageBuffer::makeShared(format, width, height);
    uint32_t state = seed;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = image->row(y);
        for (int32_t i = 0; i < image->pitch(); ++i)
            row[i] = uint8_t(next());
        if (format == PixelFormat::kRGBA16F || format == PixelFormat::kYC48) {
            for (int32_t x = 0; x < width * 4; ++x) {
                const float v = float(next() % 1000) / 999.0f;
                uint16_t word = format == PixelFormat::kYC48
                    ? uint16_t(int16_t(x % 4 == 0 ? v * 4096.0f : (v - 0.5f) * 4096.0f))
                    : Media::HalfFloat::fromFloat(x % 4 == 3 ? v : v * 1.5f - 0.25f);
                std::memcpy(row + x * 2, &word, 2);
            }
        }
    }
    return image;
}

// Read-backs of a working-format picture worth checking: every format, both alpha forms,
// YUV by colour-space name and by height, in both ranges.
struct ReadBackCase {
    int32_t format;
    bool straight;
    const char16_t* space;
    int32_t fullRange;
};
inline constexpr ReadBackCase kReadBackCases[] = {{10, false, u"", 0}, {11, false, u"", 0}, {13, false, u"BT.709", 0},
    {28, true, u"", 0}, {28, false, u"", 0}, {87, true, u"", 0}, {87, false, u"", 0}, {88, false, u"", 0},
    {107, false, u"", 0}, {107, false, u"BT.601", 1}};

// Bytes of a constant block from a list of fields.
template <class... Fields>
std::array<uint8_t, 16> constantBytes(Fields... fields)
{
    std::array<uint8_t, 16> bytes{};
    size_t offset = 0;
    ((std::memcpy(bytes.data() + offset, &fields, sizeof fields), offset += sizeof fields), ...);
    return bytes;
}
