#pragma once
// Pixel tests of the embedded shaders: float pictures in and out of working-format buffers,
// the shaders and states by index, and a comparison with the CPU reference.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "GpuTestSupport.h"
#include "ShaderPixelReference.h"
#include "media/ConstantBufferCommon.h"
#include "media/Direct3DService.h"
#include "media/PixelFormat.h"
#include "media/PixelShader.h"
#include "media/ResourceBuffer.h"
#include "shader/BlendStateList.h"
#include "shader/SamplerStateList.h"
#include "shader/ShaderSetNames.h"

class GpuPixelTest : public GpuTest::Fixture {
protected:
    using FloatImage = ShaderPixelReference::FloatImage;
    using Texel = ShaderPixelReference::Texel;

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

// Bytes of a constant block from a list of fields.
template <class... Fields>
std::array<uint8_t, 16> constantBytes(Fields... fields)
{
    std::array<uint8_t, 16> bytes{};
    size_t offset = 0;
    ((std::memcpy(bytes.data() + offset, &fields, sizeof fields), offset += sizeof fields), ...);
    return bytes;
}
