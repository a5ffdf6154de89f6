#include "effect/filter/NoiseFilter.h"

#include "effect/filter/PixelConstantScope.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "effect/ChoiceLists.h"
#include "effect/EffectItemInteger.h"
#include "resource/NoiseImage.h"
#include "system/MixingStep.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"ノイズ";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"強さ", 100, 0, 200, 0.1),
        Items::number(u"速度X", 0, -800, 800, 0.1),
        Items::number(u"速度Y", 0, -800, 800, 0.1),
        Items::number(u"変化速度", 0, 0, 800, 0.1),
        Items::number(u"周期X", 1, 0, 100, 0.01),
        Items::number(u"周期Y", 1, 0, 100, 0.01),
        Items::number(u"しきい値", 0, 0, 100, 0.1),
        Items::integer(u"シード", 0, 0, 100),
        Items::select(u"合成モード", &ChoiceLists::noiseMode(), 0),
        Items::select(u"ノイズの種類", &ChoiceLists::noiseType(), 0),
    };
    return table;
}

enum Item { kLevel, kSpeedX, kSpeedY, kChange, kCycleX, kCycleY, kLimit, kSeed, kMode, kType };

// The ramp type reads the shuffled ramp; every other type the smoothed lattice.
constexpr int32_t kRampType = 3;

// n = scale x + shift: the noise value each type's threshold applies to, from the shader's
// last value x (the octave sum, or the sine of the wave types, or the ramp's).
struct FactorForm {
    double scale;
    double shift;
};

FactorForm factorForm(int32_t type)
{
    switch (type) {
    case 1:
        return {-2, 1};
    case 2:
        return {2, 0};
    case kRampType:
        return {1, 0};
    case 4:
    case 5:
        return {0.5, 0.5};
    default:
        return {1, 0.5};
    }
}

} // namespace

namespace {

constexpr int kSide = Resource::NoiseImage::kSide;
constexpr int kOctaves = 6;
constexpr int kRGBA32F = 2;

// The 256 x 256 pattern with each texel holding its cell's four corners, wrapped: (x, y),
// (x + 1, y), (x, y + 1), (x + 1, y + 1), in single precision as the pattern is stored.
std::vector<float> corners(const std::vector<float>& values)
{
    std::vector<float> texels(values.size() * 4);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const int x1 = (x + 1) % kSide, y1 = (y + 1) % kSide;
            float* texel = &texels[size_t(y * kSide + x) * 4];
            texel[0] = values[size_t(y * kSide + x)];
            texel[1] = values[size_t(y * kSide + x1)];
            texel[2] = values[size_t(y1 * kSide + x)];
            texel[3] = values[size_t(y1 * kSide + x1)];
        }
    return texels;
}

Media::ResourceBufferPtr upload(const std::vector<float>& texels, int rows)
{
    auto image = std::make_unique<Media::ResourceBuffer>(0, 0);
    image->assignPixels(kRGBA32F, kSide, uint32_t(rows), texels.data(), kSide * 4 * sizeof(float));
    return image;
}

} // namespace

struct NoiseShaders {
    NoiseShaders()
        : latticeCorners(corners(Resource::NoiseImage::smoothedNoise())),
          ramp(upload(corners(Resource::NoiseImage::shuffledRamp()), kSide))
    {
        noise.loadEmbedded("noise.frag");
    }

    // The lattice's cells for every octave at the depth accelerate, their corners each mixed
    // between the two layers around the octave's depth (layer n shifted by 79 n cells both
    // ways), in the bilinear form about the cell's centre the shader's octaves read (the
    // mean, the x and y slopes and the twist, for weights less one half); made again only
    // when the depth changes. Shared, so a picture
    // another caller's depth replaces stays alive for the pass that reads it.
    std::shared_ptr<Media::ResourceBuffer> octaves(float accelerate)
    {
        std::lock_guard lock(mutex);
        if (baked && std::memcmp(&bakedDepth, &accelerate, sizeof accelerate) == 0)
            return baked;
        std::vector<float> texels(size_t(kSide) * kSide * 4 * kOctaves);
        float z = accelerate;
        for (int k = 0; k < kOctaves; ++k) {
            const float cz = std::floor(z);
            const float w = (1.0f - std::cos(3.14159265358979f * (z - cz))) * 0.5f;
            // The layer's shift modulo 256, without overflowing at great depths.
            const int shift = int(std::fmod(double(cz) * 79.0, double(kSide)) + kSide) & (kSide - 1);
            float* octave = &texels[size_t(k) * kSide * kSide * 4];
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x) {
                    const float* q0 = &latticeCorners[size_t(((y + shift) & 255) * kSide + ((x + shift) & 255)) * 4];
                    const float* q1
                        = &latticeCorners[size_t(((y + shift + 79) & 255) * kSide + ((x + shift + 79) & 255)) * 4];
                    double q[4];
                    for (int c = 0; c < 4; ++c)
                        q[c] = double(q0[c] + (q1[c] - q0[c]) * w);
                    float* out = &octave[size_t(y * kSide + x) * 4];
                    out[0] = float((q[0] + q[1] + q[2] + q[3]) * 0.25);
                    out[1] = float((q[1] - q[0] + q[3] - q[2]) * 0.5);
                    out[2] = float((q[2] - q[0] + q[3] - q[1]) * 0.5);
                    out[3] = float(q[3] - q[2] - q[1] + q[0]);
                }
            z = z * 0.5f + 31.0f / 256;
        }
        baked = upload(texels, kSide * kOctaves);
        bakedDepth = accelerate;
        return baked;
    }

    Media::PixelShader noise;
    std::vector<float> latticeCorners;
    Media::ResourceBufferPtr ramp;
    std::mutex mutex;
    std::shared_ptr<Media::ResourceBuffer> baked;
    float bakedDepth = 0;
};

std::shared_ptr<NoiseShaders> NoiseFilter::makeCommonResource()
{
    return std::make_shared<NoiseShaders>();
}

NoiseFilter::NoiseFilter()
    : FilterEffect(kName, kFilter, kVideo, 1, u"加工", itemTable())
{
}

uint64_t NoiseFilter::seedState(int64_t seed)
{
    using namespace System::MixingStep;
    const uint64_t s = static_cast<uint64_t>(seed);
    uint64_t x = s * 135829u;
    x = (x << 17) ^ x ^ kK1;
    x += s;
    const uint64_t y = (x >> 19) ^ x ^ kK2;
    uint64_t z = (y << 41) ^ y ^ kK3;
    z += s;
    return (z >> 47) ^ z ^ kK4;
}

Media::ResourceBufferPtr NoiseFilter::process(Media::ResourceBufferPtr input, Render::RenderSection& section)
{
    const float level = float(number(kLevel, section) / 100.0);
    const float limit = float(number(kLimit, section) / 100.0);
    const bool brightness = selected(kMode) == 1;
    if (level <= 0.0f)
        return input;
    if (level >= 2.0f || limit >= 1.0f) {
        if (brightness) {
            FilterPass::fill(*input, {0, 0, 0, 1}, FilterPass::Blend::kRecolour);
        } else {
            static constexpr float transparent[4] = {0, 0, 0, 0};
            input->clear(transparent);
        }
        return input;
    }
    const Edit::Scene* scene = section.scene;
    const double start = section.object ? section.object->start : 0;
    const double t = scene && scene->videoRate ? (section.frame - start) * scene->videoScale / scene->videoRate : 0.0;
    const uint64_t a1 = System::MixingStep::next(seedState(table.integer(kSeed).value));
    const uint64_t a2 = System::MixingStep::next(a1);
    const float r1 = System::MixingStep::unit(a1), r2 = System::MixingStep::unit(a2);
    const float cycleX = float(number(kCycleX, section)), cycleY = float(number(kCycleY, section));
    const int32_t type = selected(kType);
    const float offsetX = float(number(kSpeedX, section) * t * 30) + r1 * 256 - float(input->getWidth()) * cycleX * 0.5f;
    const float offsetY = float(number(kSpeedY, section) * t * 30) + r2 * 256 - float(input->getHeight()) * cycleY * 0.5f;
    const float limitRatio = 1.0f / (1.0f - limit);
    // The factor is low + span v: 1 - level (1 - v) up to level 1, (2 - level) v above it.
    // v is clamp((n - limit) ratio, 0, 1) with n = scale x + shift of the type's last value x
    // (the ramp's v has no ratio), so the factor is one clamp of a multiply-add of x.
    const double low = level <= 1.0f ? 1.0 - level : 0.0, span = level <= 1.0f ? level : 2.0 - level;
    const FactorForm form = factorForm(type);
    const double ratio = type == kRampType ? 1.0 : double(limitRatio);
    const struct {
        float step[3];
        float accelerate;
        float offset[2];
        float cycle[2];
        float gain;
        float bias;
        float low;
        float high;
    } constants{{7.0f / 256, 17.0f / 256, 31.0f / 256}, float(number(kChange, section) * t * 3), {offsetX, offsetY},
        {cycleX, cycleY}, float(span * ratio * form.scale), float(low + span * ratio * (form.shift - double(limit))),
        float(low), float(low + span)};
    NoiseShaders& made = shaders();
    const auto octaves = type == kRampType ? std::shared_ptr<Media::ResourceBuffer>() : made.octaves(constants.accelerate);
    Media::ResourceBuffer& pattern = octaves ? *octaves : *made.ramp;
    // The picture scaled into a new one rather than blended over in place: the input is only
    // read, so a copy the caller made of it is never made. The pass writes every pixel.
    auto result = Media::ResourceBuffer::createForFullDraw(input->getWidth(), input->getHeight());
    // The type and the mode are the shader's constant.
    PixelConstantScope scope{uint32_t(std::clamp(type, 0, 7)) | (brightness ? 8u : 0u)};
    FilterPass::draw(made.noise, *result, &pattern, input.get(), constants);
    return result;
}

const EffectKind NoiseFilter::kind{58, kName, &registerBuiltin<NoiseFilter>};

} // namespace Effect
