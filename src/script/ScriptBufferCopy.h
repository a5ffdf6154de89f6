#pragma once
// Whole-image moves between the places a script names: obj.copybuffer copies the object
// image, the temporary buffer, cache entries, the frame or an image file into another of
// them, making or resizing the destination where that is allowed; obj.clearbuffer fills one
// with a colour.
#include <cstdint>
#include <optional>
#include <string_view>

#include "script/ScriptBufferHost.h"

namespace Plugin::ScriptBufferCopy {

// True after a copy; false when the source has no image. Script errors: "invalid buffer
// type" and "different buffer size".
bool copyBuffer(ScriptBufferHost& host, std::string_view destination, std::string_view source);
// colour: 0xRRGGBB, opaque; none clears to transparent black. Script error "invalid buffer
// type. target" for a name that is not a buffer.
void clearBuffer(ScriptBufferHost& host, std::string_view name, std::optional<int64_t> colour);

} // namespace Plugin::ScriptBufferCopy
