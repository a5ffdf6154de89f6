#pragma once
// A few threads that help with the rows of a large picture (a conversion, a copy between
// pictures in memory): one core moves and converts slower than memory can take the pixels.
// The caller takes chunks of rows too, so a picture is never slower than on the caller alone
// when the helpers get no time; a second caller meanwhile does its picture alone.
#include <cstdint>
#include <functional>

namespace Platform::RowWorkers {

// rows(from, to) for all of [0, height) in chunks, on the helpers and the caller when
// helpers is true and the picture (width x height) is large enough to be worth waking them;
// returns when every row is done. A chunk is rowsPerChunk rows (fewer rows for work that
// reads many source rows for each of its own).
void run(uint32_t width, uint32_t height, bool helpers, const std::function<void(uint32_t from, uint32_t to)>& rows,
    uint32_t rowsPerChunk = 32);

} // namespace Platform::RowWorkers
