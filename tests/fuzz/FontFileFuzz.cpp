// Font files: the face opened, and the colour of its first glyphs read and drawn small
// (layers, SVG documents, PNG, JPEG and TIFF pictures, BGRA bitmaps).
#include <QGuiApplication>

#include <exception>

#include "FuzzSupport.h"
#include "platform/draw/FontFace.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    Fuzz::initialize();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::Input input(data, size);
    const float pixelsPerEm = 1.0f + input.byte() % 32;
    const std::string path = Fuzz::writeFile("fuzz.ttf", input.remaining());
    try {
        auto face = Platform::FontFace::open({path, 0}, false, false);
        for (uint32_t glyph = 0; glyph < 16; ++glyph) {
            if (!face->isColorGlyph(glyph))
                continue;
            (void)face->colorLayers(glyph);
            (void)face->colorPicture(glyph, pixelsPerEm, {1.0f, 0.0f, 0.0f, 1.0f});
        }
    } catch (const std::exception&) {
    }
    return 0;
}
