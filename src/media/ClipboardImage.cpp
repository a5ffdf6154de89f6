/*
 * Puts an image on the clipboard, either directly with set or from a worker through post, which
 * queues a command that calls set later.
 */
#include "media/ClipboardImage.h"

#include <functional>
#include <stdexcept>

#include "system/Clipboard.h"
#include "system/EventService.h"
#include "system/ExceptionBox.h"

namespace Media {

bool ClipboardImage::set(const ImageBuffer& image)
{
    System::Clipboard::Image view;
    try {
        view = image.clipboardImage();
    } catch (const std::exception& e) {
        System::showExceptionBox(e.what());
        return false;
    }
    return System::Clipboard::setImage(view);
}

bool ClipboardImage::post(std::shared_ptr<const ImageBuffer> image)
{
    if (!image)
        return false;
    // The command shares ownership of the image, so the caller may drop its own pointer at once.
    // The result of set is not passed back.
    std::function<void()> put = [image = std::move(image)] { set(*image); };
    return Event::EventService::postEventCommand({Event::kClipboardImage, std::move(put)});
}

} // namespace Media
