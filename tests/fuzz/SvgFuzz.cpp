// SVG figures: the file checked and read, recoloured, and rendered small on the CPU; and
// the same bytes as a colour font's glyph document: its colour variables resolved and one
// element drawn.
#include <QGuiApplication>

#include <exception>

#include "FuzzSupport.h"
#include "media/Direct2DService.h"
#include "media/SvgDocument.h"
#include "platform/draw/SvgImage.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    Fuzz::initialize();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    Media::Direct2DService::acquire();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::Input input(data, size);
    const int width = 1 + input.byte() % 48;
    const int height = 1 + input.byte() % 48;
    const std::u16string path = Fuzz::wide(Fuzz::writeFile("fuzz.svg", input.remaining()));
    try {
        Media::SvgDocument document(path);
        (void)document.isMonochrome();
        (void)document.isSized();
        document.setColor({0.2f, 0.4f, 0.6f, 1.0f});
        Platform::Canvas canvas(width, height, Platform::CanvasFormat::Rgba16F);
        document.render(canvas, width, height);
    } catch (const std::exception&) {
    }
    try {
        Platform::SvgImage glyphs = Platform::SvgImage::fromBytes(std::string(input.remaining()));
        glyphs.resolveColors({{0.0f, 1.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 0.5f}}, {0.2f, 0.4f, 0.6f, 1.0f});
        (void)glyphs.renderElement("glyph1", 0.05);
    } catch (const std::exception&) {
    }
    return 0;
}
