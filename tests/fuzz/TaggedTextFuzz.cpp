// Tagged text: every tag the scanner finds, then the text laid out (horizontal or
// vertical, with display speed and time) and, when it is small, drawn on the CPU, whole
// and per character.
#include <QGuiApplication>

#include <cmath>

#include "FuzzSupport.h"
#include "media/Direct2DService.h"
#include "media/TextDraw.h"
#include "media/TextTagScanner.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    Fuzz::initialize();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    Media::Direct2DService::acquire();
    return 0;
}

namespace {

// Pictures above this many pixels are only measured: drawing them shows nothing new.
constexpr float kMaxDrawnPixels = 256.0f * 256.0f;

void draw(Media::TextDraw& text, bool perCharacter)
{
    const float width = perCharacter ? text.atlasWidth : text.marginLeft + text.width + text.marginRight;
    const float height = perCharacter ? text.atlasHeight : text.marginTop + text.height + text.marginBottom;
    if (!(width >= 0 && height >= 0 && width * height <= kMaxDrawnPixels))
        return;
    Platform::Canvas canvas(std::max(1, int(std::ceil(width))), std::max(1, int(std::ceil(height))),
        Platform::CanvasFormat::Rgba16F);
    text.setPerCharacter(perCharacter);
    text.draw(canvas);
    if (perCharacter)
        text.splitCharacters(canvas, [](Platform::Canvas&&, int, float, float, float, float) {});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::Input input(data, size);
    const uint8_t flags = input.byte();
    Media::TextDraw::Parameters p;
    p.size = float(1 + input.byte() % 64);
    p.edgeRatio = (flags & 1) ? 0.1f : 0.0f;
    p.shadowAlpha = (flags & 2) ? 0.5f : 0.0f;
    p.vertical = (flags & 4) != 0;
    p.bold = (flags & 8) != 0;
    p.alignment = float(input.byte() % 3) / 2.0f;
    p.displaySpeed = (flags & 16) ? double(input.byte()) : 0.0;
    p.currentTime = double(input.byte()) / 16.0;
    p.text = System::Utf8ToWide(input.remaining().substr(0, 1024));

    for (size_t at = p.text.find(u'<'); at != std::u16string::npos; at = p.text.find(u'<', at + 1))
        if (auto tag = Media::TextTagScanner::scan(p.text, at))
            for (const auto& group : tag->groups)
                if (group) {
                    Media::TextTagScanner::toFloat(*group);
                    Media::TextTagScanner::toDouble(*group);
                }

    Media::TextDraw text(p);
    text.drawLines(nullptr);
    draw(text, (flags & 32) != 0);
    return 0;
}
