#include "plugin/WindowsImageReader.h"

#include <mutex>

#include "media/ImageService.h"
#include "system/FileName.h"

namespace Plugin {

namespace {

// The image service of the program, or (tools and tests without it) one of our own: its
// reads keep no state.
const Media::ImageService& images()
{
    static const Media::ImageService own;
    const Media::ImageService* service = Media::ImageService::get();
    return service ? *service : own;
}

class WindowsImageFile final : public InputFile {
public:
    explicit WindowsImageFile(std::u16string path) : path(std::move(path)) {}

    // Decodes the whole picture: a file whose pixels are damaged is refused here, when it
    // is opened, not at every frame that would show it.
    void open()
    {
        Media::ImageService::ImageInfo image;
        images().canLoadFile(path, image, &opened);
        info.flags = kFlagVideo;
        info.frameCount = 1;
        info.rate = 1;
        info.scale = 1;
        info.videoTracks = 1;
        info.format = image.format;
        info.width = image.width;
        info.height = image.height;
        info.readerName = u"WIC image file reader";
    }

    // The picture decoded by the open serves the first read (the cache's, which follows
    // it); later reads decode the file again.
    std::shared_ptr<Media::ImageBuffer> readVideo(int32_t) override
    {
        {
            std::lock_guard lock(openedMutex);
            if (opened)
                return std::move(opened);
        }
        return images().loadFromFile(path);
    }

private:
    const std::u16string path;
    std::mutex openedMutex;
    std::shared_ptr<Media::ImageBuffer> opened;
};

} // namespace

WindowsImageReader::WindowsImageReader()
    : InputPlugin(u"WIC image file reader",
          System::FileName::makeFilterString(
              u"PngFile (*.png)\0*.png\0JpegFile (*.jpg)\0*.jpg\0BmpFile (*.bmp)\0*.bmp\0GifFile (*.gif)\0*.gif\0"),
          kKindVideo | kKindImage)
{
}

std::shared_ptr<InputFile> WindowsImageReader::openFile(const std::u16string& path, int32_t)
{
    auto file = std::make_shared<WindowsImageFile>(path);
    file->open(); // a file that cannot be decoded fails the whole open
    return file;
}

} // namespace Plugin
