/*
 * Makes pixels transparent by how near their hue and saturation lie to a key colour, expressed as
 * a keep weight per pixel. keyMeasures turns the key and its ranges into comparable units, and
 * keyConstants packs them for the shaders. process measures and applies in one pass when there is
 * no border; otherwise makeWeights comes first, and its weights are either multiplied into the
 * picture or, with a correction on, applied by this filter's own shader. Who sums the border
 * depends on its width: the applying pass for narrow ones, makeWeights for wide ones. makeKeyMap
 * is a separate way in, with the distance and chroma kept beside the weight.
 */
#include "effect/filter/ChromaKeyFilter.h"

#include <algorithm>
#include <cmath>

#include "effect/filter/ColorMath.h"
#include "effect/filter/KeyBorder.h"
#include "effect/filter/PixelConstantScope.h"
#include "system/Exception.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"クロマキー";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"色相範囲", 16, 0, 256, 1),
        Items::number(u"彩度範囲", 96, 0, 256, 1),
        Items::number(u"境界補正", 1, 0, 8, 1),
        Items::colorOptional(u"基準色", 0x000000),
        Items::check(u"色彩補正", false),
        Items::check(u"透過補正", false),
    };
    return table;
}

// Indices into itemTable, so the order here must follow its rows.
enum Item { kHueRange, kSaturationRange, kBorder, kKeyColor, kColorCorrection, kTransparencyCorrection };

// Twelve four-byte values, 48 bytes without gaps, handed to the shaders as they lie: a field moved
// here must move in the shaders too.
struct KeyConstants {
    float keyH;
    float keyS;
    float lenH;
    float lenS;
    float keyU;
    float keyV;
    int32_t range;
    float divie;
    float correct;
    float transparent;
    float hueX;
    float hueY;
};

KeyConstants keyConstants(const FilterPass::Color& key, float hueRange, float saturationRange, int32_t border,
    bool colorCorrection, bool transparencyCorrection)
{
    const ColorMath::Yuv yuv = ColorMath::toYuv(key);
    const auto measures = ChromaKeyFilter::keyMeasures(key, hueRange, saturationRange);
    KeyConstants c{};
    c.keyH = measures.keyH;
    c.keyS = measures.keyS;
    c.lenH = measures.lenH;
    c.lenS = measures.lenS;
    c.keyU = yuv.u;
    c.keyV = yuv.v;
    c.range = border;
    // One over the number of pixels in the border's square, which turns a sum into a mean: border
    // 1 covers 3 x 3 pixels and gives 1/9, border 0 gives 1.
    c.divie = 1.0f / float((2 * border + 1) * (2 * border + 1));
    c.correct = colorCorrection ? 1.0f : 0.0f;
    // Inverted compared with correct: 0 stands for the correction being on.
    c.transparent = transparencyCorrection ? 0.0f : 1.0f;
    c.hueX = measures.hueX;
    c.hueY = measures.hueY;
    return c;
}

} // namespace

ChromaKeyFilter::KeyMeasures ChromaKeyFilter::keyMeasures(const FilterPass::Color& key, float hueRange,
    float saturationRange)
{
    const ColorMath::Yuv yuv = ColorMath::toYuv(key);
    KeyMeasures m{};
    // The hue angle in units of pi, from -1 to 1.
    m.keyH = float(std::atan2(yuv.v, yuv.u) / M_PI);
    // A grey key has no saturation to measure against, and no hue: the angle of its chroma
    // is that of the rounding left in it (808080 has a V of 3.7e-9, straight up). Every hue
    // is then as near it as any other, and the saturation alone decides.
    const float saturation = std::sqrt(yuv.u * yuv.u + yuv.v * yuv.v);
    // Written as a negated comparison so that a saturation that is not a number counts as grey
    // too.
    const bool grey = !(saturation >= 0.001f);
    m.keyS = grey ? 0.001f : saturation;
    // A hue range of 16 gives 0.0625, or 11.25 degrees to either side. The 1 for grey is a half
    // turn, the farthest two hues can be apart.
    m.lenH = grey ? 1.0f : hueRange / 256.0f;
    // The saturation range is relative to the key's own saturation: 96 with a saturation of 0.4
    // gives 0.15. The floor of 0.001 keeps keyS above zero for grey keys.
    m.lenS = saturationRange * m.keyS / 256.0f;
    m.hueX = float(std::cos(m.keyH * M_PI));
    m.hueY = float(std::sin(m.keyH * M_PI));
    return m;
}

struct ChromaKeyShaders {
    ChromaKeyShaders()
    {
        map.loadEmbedded("chroma_key_map.frag");
        weights.loadEmbedded("chroma_key_weights.frag");
        packedWeights.loadEmbedded("chroma_key_weights_packed.frag");
        apply.loadEmbedded("chroma_key.frag");
        weight.loadEmbedded("key_weight.frag");
    }
    Media::PixelShader map, weights, packedWeights, apply, weight;
    KeyBorder::Shaders sums;
};

std::shared_ptr<ChromaKeyShaders> ChromaKeyFilter::makeCommonResource()
{
    return std::make_shared<ChromaKeyShaders>();
}

ChromaKeyFilter::ChromaKeyFilter()
    : FilterEffect(kName, kFilter, kVideo, 1, u"抽出", itemTable())
{
}

std::shared_ptr<ChromaKeyFilter> ChromaKeyFilter::registered()
{
    auto* service = EffectService::get();
    if (!service)
        throw System::Exception::make("Effect::EffectService::getDefaultEffect", "default effect not found");
    // Looked up by the same name that kind is registered under.
    return service->getDefaultEffect<ChromaKeyFilter>(kName);
}

Media::ResourceBufferPtr ChromaKeyFilter::makeKeyMap(Media::ResourceBuffer& picture, const FilterPass::Color& key,
    float hueRange, float saturationRange, int32_t border, bool colorCorrection, bool transparencyCorrection) const
{
    // Here the border and both corrections go in with the constants, so a single pass yields the
    // finished map.
    const KeyConstants constants
        = keyConstants(key, hueRange, saturationRange, border, colorCorrection, transparencyCorrection);
    auto map = Media::ResourceBuffer::createForFullDraw(picture.getWidth(), picture.getHeight());
    FilterPass::draw(shaders().map, *map, &picture, nullptr, constants);
    return map;
}

Media::ResourceBufferPtr ChromaKeyFilter::makeWeights(Media::ResourceBuffer& picture, const FilterPass::Color& key,
    float hueRange, float saturationRange, int32_t border) const
{
    ChromaKeyShaders& s = shaders();
    const uint32_t w = picture.getWidth(), h = picture.getHeight();
    // Border 0 and no corrections: this pass only measures raw weights. The border is summed
    // later, either below or by the pass that applies the weights.
    const KeyConstants constants = keyConstants(key, hueRange, saturationRange, 0, false, false);
    if (border <= KeyBorder::kDirectBorder) {
        auto packed = KeyBorder::newPackedWeights(w, h);
        FilterPass::draw(s.packedWeights, *packed, &picture, nullptr, constants);
        return packed;
    }
    // Wide borders take three steps: plain weights, their sums over the border, then a pass that
    // reads both and writes the packed result.
    auto weights = KeyBorder::newWeights(w, h);
    FilterPass::draw(s.weights, *weights, &picture, nullptr, constants);
    auto sums = KeyBorder::sums(s.sums, *weights, border);
    // Only the radius and the mean's factor are set for this pass; the key fields stay zero
    // because the key was already measured into the weights.
    KeyConstants correction{};
    correction.range = border;
    correction.divie = 1.0f / float((2 * border + 1) * (2 * border + 1));
    auto corrected = KeyBorder::newPackedWeights(w, h);
    FilterPass::draw(s.weight, *corrected, weights.get(), sums.get(), correction);
    return corrected;
}

Media::ResourceBufferPtr ChromaKeyFilter::process(Media::ResourceBufferPtr input, Render::RenderSection& section)
{
    const EffectItemColor& item = table.color(kKeyColor);
    // Without a key colour there is nothing to remove, so the picture passes through untouched.
    if (item.unspecified)
        return input;
    // The key is the item's own colour: a picked colour is never overridden.
    const FilterPass::Color key = item.toColorF();
    const int32_t border = roundedNumber(kBorder, section);
    const float hue = float(number(kHueRange, section)), saturation = float(number(kSaturationRange, section));
    const bool colorCorrection = checked(kColorCorrection), transparencyCorrection = checked(kTransparencyCorrection);
    const KeyConstants constants = keyConstants(key, hue, saturation, border, colorCorrection, transparencyCorrection);
    const int32_t range = std::max(border, 0);
    const uint32_t corrections = colorCorrection || transparencyCorrection ? KeyBorder::kCorrectionBit : 0;
    auto result = [&] { return Media::ResourceBuffer::createForFullDraw(input->getWidth(), input->getHeight()); };
    // Without a border each pixel's weight is measured where it is applied.
    if (range == 0) {
        auto picture = result();
        // The scope must stay alive across the draw. The measured bit goes with the null second
        // picture: the shader works out the weight itself.
        PixelConstantScope scope{KeyBorder::kMeasuredBit | corrections};
        FilterPass::draw(shaders().apply, *picture, input.get(), nullptr, constants);
        return picture;
    }
    // The weights are raw up to kDirectBorder and corrected beyond it. Passing the full range on
    // for the latter would apply the border twice, hence the 0 below.
    auto weights = makeWeights(*input, key, hue, saturation, range);
    // Wide borders come corrected.
    const int32_t sumRange = range > KeyBorder::kDirectBorder ? 0 : range;
    // Without corrections the key only scales each pixel by its weight.
    if (!corrections)
        return KeyBorder::multiply(shaders().sums, *input, *weights, sumRange);
    auto picture = result();
    // The radius and the correction bit share one word, so the radius must stay below the flag
    // bits.
    PixelConstantScope scope{uint32_t(sumRange) | corrections};
    FilterPass::draw(shaders().apply, *picture, input.get(), weights.get(), constants);
    return picture;
}

const EffectKind ChromaKeyFilter::kind{46, kName, &registerBuiltin<ChromaKeyFilter>};

} // namespace Effect
