// Image files as the image file layer reads them (BMP, TGA, PNG, JPEG, GIF, WebP, TIFF and
// the other installed readers): the header probe, then the full read. The first byte
// chooses the file name's extension, which is how TGA and a few others are recognised.
#include <QGuiApplication>
#include <QImageReader>

#include "FuzzSupport.h"
#include "platform/image/ImageFile.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    Fuzz::initialize();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    // The layer raises Qt's allocation limit to its largest image (2 GiB) on first use;
    // decoding pictures that large legitimately would only exhaust the fuzzer's memory, so
    // after that first use the limit comes down to 256 MiB. Header checks are unchanged.
    int width = 0, height = 0;
    try {
        Platform::ImageFile::probe(Fuzz::writeFile("first.bmp", ""), width, height);
    } catch (const Platform::ImageFileError&) {
    }
    QImageReader::setAllocationLimit(256);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* const kExtensions[] = {"bmp", "tga", "png", "jpg", "gif", "webp", "tif", "ico", "ppm", "dat"};
    Fuzz::Input input(data, size);
    const char* extension = kExtensions[input.byte() % std::size(kExtensions)];
    const std::string path = Fuzz::writeFile(std::string("fuzz.") + extension, input.remaining());
    try {
        int width = 0, height = 0;
        Platform::ImageFile::probe(path, width, height);
    } catch (const Platform::ImageFileError&) {
    }
    try {
        Platform::ImageFile::read(path);
    } catch (const Platform::ImageFileError&) {
    }
    return 0;
}
