#include "effect/filter/KeyBorder.h"

#include "effect/filter/FilterPass.h"

namespace Effect::KeyBorder {

namespace {

// One 32-bit float channel: sums of whole texels stay exact.
constexpr int kSumFormat = 41;

} // namespace

Shaders::Shaders()
{
    rows.loadEmbedded("key_sum_h.frag");
    columns.loadEmbedded("key_sum_v.frag");
}

Media::ResourceBufferPtr sums(Shaders& shaders, Media::ResourceBuffer& weights, int32_t range)
{
    const struct {
        int32_t range;
        int32_t pad[3];
    } constants{range, {}};
    auto rows = Media::ResourceBuffer::create(weights.getWidth(), weights.getHeight(), kSumFormat);
    FilterPass::draw(shaders.rows, *rows, &weights, nullptr, constants);
    auto sums = Media::ResourceBuffer::create(weights.getWidth(), weights.getHeight(), kSumFormat);
    FilterPass::draw(shaders.columns, *sums, rows.get(), nullptr, constants);
    return sums;
}

} // namespace Effect::KeyBorder
