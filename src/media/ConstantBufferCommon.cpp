/*
 * Replaces a held constant buffer; the old one is freed first, so a failure leaves the holder
 * empty.
 */
#include "media/ConstantBufferCommon.h"

namespace Media {

void ConstantBufferCommon::create(std::unique_ptr<ConstantBufferCommon>& holder, const void* data, uint32_t byteSize)
{
    holder.reset();
    auto made = std::make_unique<ConstantBufferCommon>(byteSize);
    if (data)
        made->update(data);
    holder = std::move(made);
}

} // namespace Media
