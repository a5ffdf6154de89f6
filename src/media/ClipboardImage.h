#pragma once
// Images onto the clipboard. Only the main thread may touch the clipboard, so a worker that
// made an image hands it over with post(): event command 8 carries the image (owned by the
// command, freed with it) and the main thread puts it on the clipboard.
#include <memory>

#include "media/ImageBuffer.h"

namespace Media {

class ClipboardImage {
public:
    // Main thread: the image (formats 87 and 88) on the clipboard. A failure, an image of
    // another format included, is shown in the exception box and gives false.
    static bool set(const ImageBuffer& image);
    // Any thread: posts event command 8 with the image. False, logged, when no main window
    // can take it (the image is then freed).
    static bool post(std::shared_ptr<const ImageBuffer> image);
};

} // namespace Media
