#pragma once
// An SVG file as a figure: read, checked (no external files, no runaway entities), made
// to take the user's colour when it is drawn in one colour, and rendered at any size.
#include <memory>
#include <string>

#include "media/ResourceBuffer.h"
#include "platform/draw/Canvas.h"
#include "platform/draw/DrawTypes.h"
#include "platform/draw/SvgImage.h"

namespace Media {

class SvgDocument {
public:
    // True when the extension, case ignored, is exactly "svg".
    static bool isSvgFile(const std::u16string& path);
    // True when a document can be built from the file.
    static bool canLoadFile(const std::u16string& path);
    // The rendered document in a new image, or none when anything fails (the failure is
    // logged with its reason).
    static std::unique_ptr<Platform::Canvas> createCanvas(const std::u16string& path, int width, int height,
        const Platform::DrawColor& color, Platform::CanvasFormat format = Platform::CanvasFormat::Rgba16F);
    // The same as a new GPU image; format 0 is the service's pixel format.
    static ResourceBufferPtr createImage(const std::u16string& path, int width, int height,
        const Platform::DrawColor& color, int format = 0);

    // Reads the file; throws the program's exception with the reason when it is refused.
    explicit SvgDocument(const std::u16string& path);

    bool isMonochrome() const { return image.isMonochrome(); }
    bool isSized() const { return image.isSized(); }
    // Every colour fill takes the colour's red, green and blue, keeping its alpha.
    void setColor(const Platform::DrawColor& color) { image.recolor(color); }
    void render(Platform::Canvas& canvas, int width, int height) const;

private:
    Platform::SvgImage image;
};

} // namespace Media
