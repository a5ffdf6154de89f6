#pragma once
// PNG files written for speed, for the numbered frames of an export: every row through the
// Paeth filter (sixteen bytes at a time) and deflated by runs, into the same bytes libpng
// writes with those settings. On camera pictures the files are about the size of
// the default writer's at a seventh of its time; on flat drawings they are up to a quarter
// larger. Either way they are smaller than a writer that does not filter at all.
#include <cstdint>
#include <string>

#include "platform/image/ImageFileTypes.h"

namespace Platform {

// The file's bytes, for a picture of a size and pitch the caller has checked. An
// RGBA or BGRA picture keeps its alpha; a BGRX one is written as RGB.
// Throws ImageFileError when the picture cannot be encoded; name only goes into its text.
std::string encodeQuickPng(const std::string& name, const uint8_t* pixels, int width, int height, int stride,
    PixelLayout layout);

} // namespace Platform
