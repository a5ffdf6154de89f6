#pragma once
// The built-in reader "WIC image file reader": frame 0 of any image the platform's image
// library decodes (PNG, JPEG, BMP, GIF and the other installed formats) as a one-frame
// video of 8-bit RGBA. A file it cannot decode, wholly, fails the open.
#include <memory>
#include <string>

#include "plugin/InputPlugin.h"

namespace Plugin {

class WindowsImageReader : public InputPlugin {
public:
    WindowsImageReader();
    // The track is not used; the path is taken as it is.
    std::shared_ptr<InputFile> openFile(const std::u16string& path, int32_t track) override;
};

} // namespace Plugin
