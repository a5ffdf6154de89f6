#pragma once
// The common PNG pictures — 8-bit RGB or RGBA, not interlaced, no transparent colour: what
// ffmpeg, most editors and the program's own writer make — decoded by libpng straight into
// the caller's rows, the RGB ones widened to opaque RGBA on the way. Qt's reader decodes
// them into its own byte order and needs a second pass over the picture to put it back.
#include <string>

#include "platform/image/ImageFileTypes.h"

namespace Platform {

// true when the file was such a PNG and its rows are in the target. false when it is not
// a PNG or another kind of PNG: nothing was asked of the target, and the general reader
// takes the file. Throws ImageFileError for a file that cannot be opened or is corrupt.
bool readPlainPng(const std::string& path, const ImageRowTarget& target);

} // namespace Platform
