// Each image-set shader drawn on the GPU against its CPU reference.
#include "PixelTestSupport.h"

#include <cmath>

using ShaderPixelReference::makePattern;

namespace {

// One draw of a single-input shader. The index picks the shader, its CPU reference and the seed of
// the input picture, so a failing case repeats with the same texels.
struct PassCase {
    int32_t index;
    std::array<uint8_t, 16> constants;
    int32_t targetWidth, targetHeight; // 0: the input's size
    bool unclamped;                    // values beyond 0..1 in the input
};

} // namespace

class ShaderImagePixelTest : public GpuPixelTest {};

TEST_F(ShaderImagePixelTest, SingleInputShadersMatchTheirReference)
{
    // The constants are chosen to reach the picture's edges; the input is 13 x 7. Shader 5 moved
    // by -20 reads only outside, so its whole result is transparent black, while shader 6 moved by
    // -3 repeats column 0 for x = 0 to 3. Shader 17 with step 3 and offset -1 reads columns -1, 0,
    // 1 for x = 0, and 11, 12, 13 for x = 4, where -1 becomes 0 and 13 becomes 12.
    const PassCase cases[] = {
        {2, {}, 0, 0, true},
        {5, constantBytes(int32_t(2), int32_t(-1)), 0, 0, false},
        {5, constantBytes(int32_t(-20), int32_t(0)), 0, 0, false},
        {6, constantBytes(int32_t(-3), int32_t(2)), 0, 0, false},
        {8, constantBytes(0.5f, 0.25f, 1.0f, 0.75f), 0, 0, false},
        {9, constantBytes(0.375f), 0, 0, false},
        {10, constantBytes(0.5f, int32_t(1), int32_t(-2)), 0, 0, false},
        {12, {}, 0, 0, false},
        {13, {}, 0, 0, false},
        {14, {}, 0, 0, true},
        {15, {}, 0, 0, true},
        {16, {}, 0, 0, true},
        {17, constantBytes(int32_t(3), int32_t(-1)), 5, 7, false},
        {18, constantBytes(int32_t(2), int32_t(1)), 13, 4, false},
        {20, constantBytes(0.25f, 2.0f, 0.8f), 0, 0, false},
        {21, constantBytes(1.5f), 0, 0, true},
        {22, constantBytes(0.5f), 0, 0, false},
    };
    for (const PassCase& c : cases) {
        const FloatImage input = makePattern(13, 7, uint32_t(c.index), c.unclamped);
        auto source = upload(input);
        // Each dimension falls back on its own. Shader 17 reduces columns only and reads row y
        // directly, so its case keeps the input's height of 7; shader 18 likewise keeps the width
        // of 13.
        const int32_t w = c.targetWidth ? c.targetWidth : input.width;
        const int32_t h = c.targetHeight ? c.targetHeight : input.height;
        Media::ResourceBuffer target{uint32_t(w), uint32_t(h)};
        Media::ConstantBufferCommon constants(16);
        constants.update(c.constants.data());
        imageShader(size_t(c.index))->drawFromResourceWithConstants(target, *source, &constants, nullptr);

        const FloatImage expected = ShaderPixelReference::generate(w, h, [&](int32_t x, int32_t y) {
            // The second image is empty and u and v are 0 because the references of the listed
            // shaders read none of them. Dereferencing the result needs a shader that does not
            // discard; 24 and 25 can return none, so they do not belong in this table.
            return *ShaderPixelReference::imageShader(c.index, input, {}, c.constants.data(), x, y, 0, 0);
        });
        expectNear(readBack(target), expected, "shader " + std::to_string(c.index));
    }
}

TEST_F(ShaderImagePixelTest, FillShadersIgnoreTheTarget)
{
    Media::ResourceBuffer target(6, 3);
    // The grey shows whether the target leaks into the fill. Blended source-over, shader 3 would
    // give 0.25 + 0.5 x 0.5 = 0.5 in red instead of 0.25.
    const float grey[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    target.clear(grey);
    Media::ConstantBufferCommon constants(16);
    const auto colour = constantBytes(0.25f, 0.5f, 0.0f, 0.5f);
    constants.update(colour.data());
    imageShader(3)->drawNoInput(target, &constants, nullptr);
    expectNear(readBack(target), ShaderPixelReference::generate(6, 3, [](int32_t, int32_t) {
        return Texel{0.25f, 0.5f, 0.0f, 0.5f};
    }), "shader 3");
    // Drawn over shader 3's result and without constants, since the expected white does not depend
    // on any.
    imageShader(4)->drawNoInput(target, nullptr, nullptr);
    expectNear(readBack(target), ShaderPixelReference::generate(6, 3, [](int32_t, int32_t) {
        return Texel{1, 1, 1, 1};
    }), "shader 4");
}

TEST_F(ShaderImagePixelTest, TexturedShadersSampleAtTheQuadCoordinates)
{
    const FloatImage input = makePattern(8, 6, 11);
    auto source = upload(input);
    bindSampler(0);

    Media::ResourceBuffer same(8, 6);
    imageShader(11)->drawFromResource(same, *source, nullptr);
    // Texture coordinate of a pixel's centre. For x = 0 and a width of 8 it is 0.0625, which
    // sampleLinear turns back into 0.0625 x 8 - 0.5 = 0, so a draw at the same size reproduces the
    // input texels without mixing neighbours.
    auto at = [](int32_t x, int32_t w) { return (x + 0.5f) / float(w); };
    expectNear(readBack(same), ShaderPixelReference::generate(8, 6, [&](int32_t x, int32_t y) {
        return *ShaderPixelReference::imageShader(11, input, {}, nullptr, x, y, at(x, 8), at(y, 6));
    }), "shader 11");

    // The mask shader zooms about the centre and makes dark texels opaque.
    const auto bytes = constantBytes(0.2f, 0.8f, 0.5f, 0.5f);
    Media::ConstantBufferCommon constants(16);
    constants.update(bytes.data());
    Media::ResourceBuffer mask(8, 6);
    imageShader(23)->drawFromResourceWithConstants(mask, *source, &constants, nullptr);
    // The zoom of 0.5 does mix neighbours: x = 0 samples at u = 0.28125, a quarter of column 1 and
    // three quarters of column 2. This is why the allowed difference is wider than for shader 11.
    expectNear(readBack(mask), ShaderPixelReference::generate(8, 6, [&](int32_t x, int32_t y) {
        return *ShaderPixelReference::imageShader(23, input, {}, bytes.data(), x, y, at(x, 8), at(y, 6));
    }), "shader 23", 0.01f);
}

TEST_F(ShaderImagePixelTest, ResizeAveragesWhenShrinkingAndSamplesWhenEnlarging)
{
    const FloatImage input = makePattern(32, 16, 19);
    auto source = upload(input);
    bindSampler(0);
    struct Case {
        int32_t width, height;
    };
    // The sizes cover both branches of the reference. 8x4 has ratio 4 and averages 3 x 3 samples,
    // 16x8 has ratio 2 and averages 2 x 2, and 64x32 and 32x16 take a single sample. 12x16 shrinks
    // in one axis only, which is enough to select averaging.
    for (const Case& c : {Case{8, 4}, Case{16, 8}, Case{64, 32}, Case{32, 16}, Case{12, 16}}) {
        // Source size over target size, so a value above 1 means shrinking.
        const auto bytes = constantBytes(32.0f / float(c.width), 16.0f / float(c.height));
        Media::ConstantBufferCommon constants(16);
        constants.update(bytes.data());
        Media::ResourceBuffer target(uint32_t(c.width), uint32_t(c.height));
        imageShader(19)->drawFromResourceWithConstants(target, *source, &constants, nullptr);
        // Filtering weights on the GPU are fixed point: a little more room.
        expectNear(readBack(target), ShaderPixelReference::generate(c.width, c.height, [&](int32_t x, int32_t y) {
            return *ShaderPixelReference::imageShader(19, input, {}, bytes.data(), x, y, 0, 0);
        }), "resize to " + std::to_string(c.width) + "x" + std::to_string(c.height), 0.01f);
    }
}

TEST_F(ShaderImagePixelTest, DualSourceOutputDrivesTheBlend)
{
    // Three different seeds, so that exchanging two of the pictures changes the result.
    const FloatImage first = makePattern(9, 5, 71), second = makePattern(9, 5, 72), below = makePattern(9, 5, 73);
    auto input0 = upload(first), input1 = upload(second), target = upload(below);
    // Blend state 6: first x second.a + target x (1 - second.a).
    imageShader(7)->drawTwoInputs(*target, *input0, *input1, blendState(6));
    // The blend is written out here because the reference of shader 7 returns the first output
    // only.
    expectNear(readBack(*target), ShaderPixelReference::generate(9, 5, [&](int32_t x, int32_t y) {
        const Texel s = first.at(x, y), s1 = second.at(x, y), d = below.at(x, y);
        Texel out;
        // Alpha blends by the same formula as colour. With s = 0.8, d = 0.4 and s1.a = 0.25 the
        // result is 0.2 + 0.3 = 0.5.
        for (int c = 0; c < 4; ++c)
            out[c] = s[c] * s1[3] + d[c] * (1.0f - s1[3]);
        return out;
    }), "shader 7");
}

TEST_F(ShaderImagePixelTest, YuvShadersApplyTheirBlock)
{
    // A block that scales, mixes channels and offsets, exercising both orders.
    std::array<float, 20> block{0.5f, 0.25f, 0, 0.1f, 0, 1, 0.5f, 0, -0.25f, 0, 2, 0, 0, 0, 0, 1,
        0.125f, -0.25f, 0.5f, 0};
    const FloatImage input = makePattern(7, 4, 5, true);
    auto source = upload(input);
    // 20 floats of 4 bytes. One buffer serves both shaders, 0 for YUV to RGB and 1 for the other
    // direction.
    Media::ConstantBufferCommon constants(80);
    constants.update(block.data());
    for (int32_t index : {0, 1}) {
        Media::ResourceBuffer target(7, 4);
        imageShader(size_t(index))->drawFromResourceWithConstants(target, *source, &constants, nullptr);
        expectNear(readBack(target), ShaderPixelReference::generate(7, 4, [&](int32_t x, int32_t y) {
            return *ShaderPixelReference::imageShader(index, input, {},
                reinterpret_cast<const uint8_t*>(block.data()), x, y, 0, 0);
        }), "shader " + std::to_string(index));
    }
}
