/*
 * Cuts a fan out of a picture by turning two angles and a centre into edge normals and fade widths
 * for a mask shader. filterVideo takes over the input buffer and calls clip with the items'
 * current values; scene changes reach the same clip through a callback registered with the kind.
 * Both need the shared resource to exist first, as clip throws without it.
 */
#include "effect/filter/AngleClipFilter.h"

#include <algorithm>
#include <cmath>

#include "effect/filter/FilterPass.h"
#include "effect/filter/TransitionHooks.h"
#include "system/Exception.h"
#include "effect/EffectItemNumberGroup.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"扇クリッピング";

constexpr float kRadian = 0.017453292f;

// The unit vector (-sin a, cos a) of an angle in degrees.
void normalOf(float degrees, float out[2])
{
    out[0] = -std::sin(degrees * kRadian);
    out[1] = std::cos(degrees * kRadian);
}

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"中心X", 0, -5000, 5000, 0.1),
        Items::number(u"中心Y", 0, -5000, 5000, 0.1),
        Items::group(0, 2),
        Items::number(u"基準角", 0, -3600, 3600, 0.01),
        Items::number(u"範囲角", 90, -360, 360, 0.01),
        Items::number(u"ぼかし", 1, 0, 2000, 1),
        Items::check(u"基準角を中央にする", false),
    };
    return table;
}

// Indexes into itemTable, the group row counted, so a row added or moved there must be matched
// here.
enum Item { kCenterX, kCenterY, kGroup, kBase, kRange, kBlur, kCentreOnBase };

} // namespace

AngleClipFilter::AngleClipFilter()
    : MaskClipEffect(kName, kFilter, kVideo, 1, u"クリッピング", itemTable())
{
    anchorGroup = &table.get<EffectItemNumberGroup>(kGroup);
}

void AngleClipFilter::clip(Media::ResourceBuffer& buffer, float base, float range, float centerX, float centerY,
    int32_t blur, bool centerOnBase) const
{
    if (!resource)
        throw System::Exception::make("Effect::AngleClipFilter::clip", "common resource not created.");
    // Moves base back by half the range: base 0 and range 90 give a fan from -45 to 45. For range
    // -90 the added 180 leads to base 225, and the next step makes it 135 to 225, a fan centred
    // opposite the base ray.
    if (centerOnBase) {
        if (range < 0.0f)
            base += 180.0f;
        base -= range / 2.0f;
    }
    if (range < 0.0f) {
        base += range;
        range = -range;
    }
    // Written as a negation so that a NaN range also leaves the buffer as it is.
    if (!(range > 0.0f))
        return;
    if (range >= 360.0f) {
        const float transparent[4] = {0, 0, 0, 0};
        buffer.clear(transparent);
        return;
    }
    // Four two-float vectors, two scalars and the padding make 48 bytes, which must equal
    // kMaskConstantBytes.
    struct {
        float offset[2];
        float directionS[2];
        float directionE[2];
        float directionL[2];
        float range;
        float limit;
        float pad[2];
    } constants{};
    constants.offset[0] = -(static_cast<float>(buffer.getWidth()) / 2.0f + centerX);
    constants.offset[1] = -(static_cast<float>(buffer.getHeight()) / 2.0f + centerY);
    normalOf(base, constants.directionS);
    // The extra half turn flips the end edge's normal: base 0 and range 90 give (0, 1) for the
    // start and (1, 0) for the end, with directionL halfway between them.
    normalOf(base + range + 180.0f, constants.directionE);
    normalOf(base + range / 2.0f - 90.0f, constants.directionL);
    const float rho = (static_cast<float>(blur) + 1.0f) / 2.0f;
    constants.range = rho;
    // Blur 0 gives a rho of 0.5 and blur 1 gives 1. For a range of 90 the limit is (0 + 0.354 + 1)
    // times rho.
    constants.limit = (std::max(90.0f - std::abs(range - 180.0f), 0.0f) / 45.0f
                          + std::sin(range / 2.0f * kRadian) / 2.0f + 1.0f) * rho;
    resource->apply(buffer, range < 180.0f ? 0 : 1, &constants);
}

void AngleClipFilter::filterVideo(std::unique_ptr<Media::ResourceBuffer>& out, Render::RenderSection& section,
    std::unique_ptr<Media::ResourceBuffer>& in)
{
    out = std::move(in);
    if (!out)
        return;
    auto value = [&](size_t i) { return table.number(i).getCurrentValue(section); };
    clip(*out, float(value(kBase)), float(value(kRange)), float(value(kCenterX)), float(value(kCenterY)),
        FilterPass::rounded(value(kBlur)), table.check(kCentreOnBase).value);
}

namespace {

// The registered default instance also serves the wipe masks of scene changes.
void registerWithTransitions(EffectService& service)
{
    registerForTransitions<AngleClipFilter>(service, "Effect::AngleClipFilter",
        [](Resource::TransitionEffects& effects, auto get) {
            // The instance is fetched through get on each call, and the final false keeps base as
            // the starting ray of the fan.
            effects.angleClip = [get](Media::ResourceBuffer& buffer, float base, float range, float x, float y,
                                    int blur) {
                get()->clip(buffer, base, range, x, y, blur, false);
            };
        });
}

} // namespace

const EffectKind AngleClipFilter::kind{29, kName, &registerWithTransitions};

} // namespace Effect
