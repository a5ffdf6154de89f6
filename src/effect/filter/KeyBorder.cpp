/*
 * Draws the passes that sum and apply the keys' weights. A narrow border takes one draw, multiply,
 * which reads the packed weights; a wide one goes through sums, whose row pass fills a buffer that
 * the column pass then reads. Both draw into new buffers.
 */
#include "effect/filter/KeyBorder.h"

#include "effect/filter/FilterPass.h"
#include "effect/filter/PixelConstantScope.h"

namespace Effect::KeyBorder {

Shaders::Shaders()
{
    rows.loadEmbedded("key_sum_h.frag");
    columns.loadEmbedded("key_sum_v.frag");
    apply.loadEmbedded("key_weight_apply.frag");
}

Media::ResourceBufferPtr multiply(Shaders& shaders, Media::ResourceBuffer& picture, Media::ResourceBuffer& weights,
    int32_t range)
{
    // The reciprocal of the neighbourhood's texel count: range 1 gives 1/9, range 3 gives 1/49 and
    // range 0 gives 1.
    const struct {
        float divie;
        float pad[3];
    } constants{1.0f / float((2 * range + 1) * (2 * range + 1)), {}};
    PixelConstantScope scope{uint32_t(range)};
    auto result = Media::ResourceBuffer::createForFullDraw(picture.getWidth(), picture.getHeight());
    FilterPass::draw(shaders.apply, *result, &picture, &weights, constants);
    return result;
}

Media::ResourceBufferPtr newWeights(uint32_t width, uint32_t height)
{
    return Media::ResourceBuffer::createForFullDraw(width, height, kWeightFormat);
}

Media::ResourceBufferPtr newPackedWeights(uint32_t width, uint32_t height)
{
    // Rounding up keeps the last column of an odd width: 5 x 4 becomes 3 + 4 = 7 wide and 4 + 8 =
    // 12 high.
    return Media::ResourceBuffer::createForFullDraw((width + 1) / 2 + 2 * kPackedApronX, height + 2 * kPackedApronY,
        kPackedWeightFormat);
}

Media::ResourceBufferPtr sums(Shaders& shaders, Media::ResourceBuffer& weights, int32_t range)
{
    const struct {
        int32_t range;
        int32_t pad[3];
    } constants{range, {}};
    auto rows = newWeights(weights.getWidth(), weights.getHeight());
    FilterPass::draw(shaders.rows, *rows, &weights, nullptr, constants);
    auto sums = newWeights(weights.getWidth(), weights.getHeight());
    FilterPass::draw(shaders.columns, *sums, rows.get(), nullptr, constants);
    return sums;
}

} // namespace Effect::KeyBorder
