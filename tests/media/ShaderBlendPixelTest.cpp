// The blend-mode composition of the output shaders (image-set 24 and 25) for every mode,
// drawn as the program draws them: modes 0 to 12 through source-over blending, the alpha
// modes 20 to 23 replacing the target. Also the pixel composition of the compute shaders.
#include "PixelTestSupport.h"

#include "media/ComputeShader.h"

using ShaderPixelReference::makePattern;

// Each test uploads fixed patterns, draws them on the GPU and compares the target, pixel by pixel,
// with the same composition worked out on the CPU by ShaderPixelReference.
class ShaderBlendPixelTest : public GpuPixelTest {
protected:
    // Draws shader 24 or 25 with the source over a target holding below, the frame-buffer
    // input a copy of it, and returns what the target holds afterwards.
    FloatImage compose(size_t index, const FloatImage& source, const FloatImage& below,
        const std::array<uint8_t, 16>& bytes, int blendStateIndex)
    {
        // The target and the frame-buffer input are separate uploads of the same pixels, because
        // the shader reads what lies below while the draw is writing the target.
        auto input = upload(source), target = upload(below), frame = upload(below);
        Media::ConstantBufferCommon constants(16);
        constants.update(bytes.data());
        auto shader = imageShader(index);
        auto& context = service().context();
        // The lock is held until the function returns, so binding the constants, drawing and
        // reading back form one uninterrupted stretch on the shared context.
        auto lock = context.lock();
        context.setConstantBuffer(0, &constants.get());
        shader->drawTwoInputs(*target, *input, *frame, blendState(blendStateIndex));
        return readBack(*target);
    }

    static FloatImage expected(size_t index, const FloatImage& source, const FloatImage& below,
        const std::array<uint8_t, 16>& bytes, bool replace)
    {
        // An empty reference result means the shader puts nothing on that pixel, so the target
        // keeps what was below. Otherwise the result either stands alone or goes through
        // source-over, as the chosen blend state does on the GPU.
        return ShaderPixelReference::generate(below.width, below.height, [&](int32_t x, int32_t y) {
            const auto out = ShaderPixelReference::imageShader(int32_t(index), source, below, bytes.data(), x, y, 0, 0);
            if (!out)
                return below.at(x, y);
            return replace ? *out : ShaderPixelReference::sourceOver(*out, below.at(x, y));
        });
    }
};

TEST_F(ShaderBlendPixelTest, EveryBlendModeComposesAsItsFormula)
{
    const FloatImage source = makePattern(11, 6, 31), below = makePattern(11, 6, 32);
    for (int32_t mode : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 20, 21, 22, 23}) {
        // This flag must pick the same path on both sides: blend state 4 with the plain shader
        // result, or blend state 0 with source-over. Mode 13 still takes the source-over path.
        const bool replace = mode >= 20;
        const auto bytes = constantBytes(mode, 0.75f);
        expectNear(compose(24, source, below, bytes, replace ? 4 : 0), expected(24, source, below, bytes, replace),
            "blend mode " + std::to_string(mode));
    }
}

TEST_F(ShaderBlendPixelTest, OffsetImageIsComposedWhereItLands)
{
    const FloatImage source = makePattern(9, 7, 41), below = makePattern(9, 7, 42);
    // Modes 0 and 5 take the source-over path and mode 21 the replacing one, so the offset is
    // checked with both blend states.
    for (int32_t mode : {0, 5, 21}) {
        const bool replace = mode >= 20;
        const auto bytes = constantBytes(mode, 1.0f, int32_t(2), int32_t(-1));
        expectNear(compose(25, source, below, bytes, replace ? 4 : 0), expected(25, source, below, bytes, replace),
            "offset blend mode " + std::to_string(mode));
    }
}

namespace {

struct ComputeCase {
    size_t shader;
    int32_t blend;
    std::array<int32_t, 2> to, from; // from: the source pixel of shaders 1 and 2
};

} // namespace

TEST_F(ShaderBlendPixelTest, ComputeShadersComposeOnePixel)
{
    const FloatImage below = makePattern(6, 5, 51), other = makePattern(6, 5, 52);
    const Texel colour{0.25f, 0.125f, 0.5f, 0.5f};
    // Shader 0 takes its colour from the constants, so its from stays empty. Negative blend values
    // go unchanged to both the shader and the reference.
    const ComputeCase cases[] = {
        {0, -1, {1, 1}, {}}, {0, 0, {2, 1}, {}}, {0, 1, {3, 2}, {}}, {0, 2, {4, 4}, {}}, {0, 3, {0, 0}, {}},
        {0, 9, {5, 4}, {}}, {0, 1, {6, 0}, {}}, // outside: nothing written
        {1, 0, {1, 2}, {4, 3}}, {1, 2, {0, 4}, {5, 0}}, {1, 7, {2, 2}, {1, 1}},
        {2, 1, {3, 3}, {0, 1}}, {2, 3, {5, 1}, {2, 4}}, {2, -5, {0, 2}, {3, 0}},
    };
    for (const ComputeCase& c : cases) {
        auto target = upload(below), source = upload(other);
        Media::ComputeShader shader;
        shader.loadEmbedded(Shader::ShaderSetNames::kCompute.at(c.shader));
        std::array<uint8_t, 32> bytes{};
        // The constant layouts differ. Shader 0 has the colour at byte 0, the target pixel at 16
        // and the blend at 24; the others have the target pixel at 0, the source pixel at 8 and
        // the blend at 16. Bytes left over stay zero.
        if (c.shader == 0) {
            std::memcpy(bytes.data(), colour.data(), 16);
            std::memcpy(bytes.data() + 16, c.to.data(), 8);
            std::memcpy(bytes.data() + 24, &c.blend, 4);
        } else {
            std::memcpy(bytes.data(), c.to.data(), 8);
            std::memcpy(bytes.data() + 8, c.from.data(), 8);
            std::memcpy(bytes.data() + 16, &c.blend, 4);
        }
        Media::ConstantBufferCommon constants(32);
        constants.update(bytes.data());
        {
            auto& context = service().context();
            auto lock = context.lock();
            context.setComputeConstantBuffer(0, &constants.get());
            service().setComputeUnorderedAccessView(0, *target);
            // Only shader 2 reads a second image; shader 1 takes its source pixel from the target
            // itself.
            if (c.shader == 2)
                service().setComputeUnorderedAccessView(1, *source);
            shader.dispatch(1, 1, 1);
        }
        FloatImage want = below;
        // Only the upper bounds are tested, so a case with a negative target pixel would need a
        // further check here.
        if (c.to[0] < want.width && c.to[1] < want.height) {
            // For the case {1, 0, {1, 2}, {4, 3}}, the pixel of below at (4, 3) is composed onto
            // the one at (1, 2).
            const Texel p = c.shader == 0 ? colour : (c.shader == 1 ? below : other).at(c.from[0], c.from[1]);
            want(c.to[0], c.to[1]) = ShaderPixelReference::composePixel(c.blend, p, below.at(c.to[0], c.to[1]));
        }
        expectNear(readBack(*target), want,
            "compute " + std::to_string(c.shader) + " blend " + std::to_string(c.blend));
    }
}
