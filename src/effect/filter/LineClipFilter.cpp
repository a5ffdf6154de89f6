/*
 * Clips the picture along a line at an angle through a movable centre, with an adjustable soft
 * edge. filterVideo reads the items' current values and hands them to clip, which turns them into
 * shader constants and applies the shared resource to the buffer in place. Scene changes reach the
 * same clip through the hook installed at registration.
 */
#include "effect/filter/LineClipFilter.h"

#include <cmath>

#include "effect/filter/FilterPass.h"
#include "effect/filter/TransitionHooks.h"
#include "system/Exception.h"
#include "effect/EffectItemNumberGroup.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"斜めクリッピング";

constexpr float kRadian = 0.017453292f;

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"中心X", 0, -5000, 5000, 0.1),
        Items::number(u"中心Y", 0, -5000, 5000, 0.1),
        Items::group(0, 2),
        Items::number(u"角度", 0, -3600, 3600, 0.01),
        Items::number(u"ぼかし", 1, 0, 2000, 1),
        Items::number(u"幅", 0, -2000, 2000, 1),
    };
    return table;
}

// These index the table's rows, so both must keep the same order.
enum Item { kCenterX, kCenterY, kGroup, kAngle, kBlur, kWidth };

} // namespace

LineClipFilter::LineClipFilter()
    : MaskClipEffect(kName, kFilter, kVideo, 1, u"クリッピング", itemTable())
{
    anchorGroup = &table.get<EffectItemNumberGroup>(kGroup);
}

void LineClipFilter::clip(Media::ResourceBuffer& buffer, float angle, int32_t width, float centerX, float centerY,
    int32_t blur) const
{
    // The resource is dereferenced below, so a call before it exists throws instead.
    if (!resource)
        throw System::Exception::make("Effect::LineClipFilter::clip", "common resource not created.");
    const float theta = angle * kRadian;
    // The offset is the negated centre in pixels from the top left: a 1920 x 1080 buffer with
    // centre 0, 0 gives -960, -540. The direction is a unit vector: 0 degrees gives (0, -1), 90
    // gives (1, 0). The added 1 keeps length above zero when blur is 0.
    const struct {
        float offset[2];
        float direction[2];
        float length;
        float range;
        float pad[2];
    } constants{{-(static_cast<float>(buffer.getWidth()) / 2.0f + centerX),
                    -(static_cast<float>(buffer.getHeight()) / 2.0f + centerY)},
        {std::sin(theta), -std::cos(theta)}, static_cast<float>(blur) + 1.0f, static_cast<float>(width) / 2.0f, {}};
    resource->apply(buffer, width == 0 ? 0 : 1, &constants);
}

void LineClipFilter::filterVideo(std::unique_ptr<Media::ResourceBuffer>& out, Render::RenderSection& section,
    std::unique_ptr<Media::ResourceBuffer>& in)
{
    // The input buffer itself becomes the output and is clipped in place; a null input leaves a
    // null output.
    out = std::move(in);
    if (!out)
        return;
    auto value = [&](size_t i) { return table.number(i).getCurrentValue(section); };
    clip(*out, float(value(kAngle)), FilterPass::rounded(value(kWidth)), float(value(kCenterX)),
        float(value(kCenterY)), FilterPass::rounded(value(kBlur)));
}

namespace {

// The registered default instance also serves the wipe masks of scene changes.
void registerWithTransitions(EffectService& service)
{
    registerForTransitions<LineClipFilter>(service, "Effect::LineClipFilter",
        [](Resource::TransitionEffects& effects, auto get) {
            // Width is fixed at 0, so transitions take the same shader choice as an unset width
            // item. The instance is fetched on each call.
            effects.lineClip = [get](Media::ResourceBuffer& buffer, float angle, float x, float y, int blur) {
                get()->clip(buffer, angle, 0, x, y, blur);
            };
        });
}

} // namespace

const EffectKind LineClipFilter::kind{28, kName, &registerWithTransitions};

} // namespace Effect
