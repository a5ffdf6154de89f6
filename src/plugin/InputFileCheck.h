#pragma once
// Reads what an open file offers, catching every read failure: how the readers are run over
// damaged input (the fuzz targets and the bad-file tests), where the program must only
// ever see a picture, a block or a caught exception.
#include <cstdint>

#include "plugin/InputFile.h"

namespace Plugin::InputFileCheck {

struct Result {
    int32_t frames = 0;   // pictures read
    int32_t blocks = 0;   // audio blocks read
    int32_t failures = 0; // reads that threw
};

// Frames 0 to maxFrames - 1 (and one past the end), then audio blocks 0 to maxBlocks - 1
// (and one past the end).
Result readAll(InputFile& file, int32_t maxFrames = 64, int32_t maxBlocks = 16);

} // namespace Plugin::InputFileCheck
