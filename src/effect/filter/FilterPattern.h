#pragma once
// The pattern picture of the decorating filters: preloaded through the caches before the
// frame renders, taken from the VRAM cache when drawn. A file the cache cannot supply gives
// no picture, and the filter draws its plain colour without a message.
#include <memory>
#include <string>

#include "media/ResourceBuffer.h"

namespace Effect::FilterPattern {

void preload(const std::u16string& path);
std::shared_ptr<Media::ResourceBuffer> get(const std::u16string& path);

} // namespace Effect::FilterPattern
