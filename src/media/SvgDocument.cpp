/*
 * Loads an SVG file and renders it into a canvas or a GPU image. The constructor reads the file
 * through loadImage, so an object that exists holds a loaded image. createCanvas loads, recolours
 * and renders in that order, and createImage passes its canvas on to CanvasUpload. The constructor
 * and render() throw on a refusal, while canLoadFile and the two create functions turn standard
 * exceptions into false or null.
 */
#include "media/SvgDocument.h"

#include "media/CanvasUpload.h"

#include <exception>

#include "system/Exception.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/Text.h"

namespace Media {
namespace {

// Runs in the constructor's initializer list, so the translation of SvgRefused has to happen here
// and not in the constructor body. The refusal becomes the message and the path its detail.
Platform::SvgImage loadImage(const std::u16string& path)
{
    try {
        return Platform::SvgImage::load(System::WideToUtf8(path));
    } catch (const Platform::SvgRefused& refused) {
        throw System::Exception::makeFormat("Media::SvgDocument::SvgDocument", refused.what(), "%s",
            System::WideToUtf8(path).c_str());
    }
}

} // namespace

bool SvgDocument::isSvgFile(const std::u16string& path)
{
    return System::FileName::getExtension(path) == u"svg";
}

// Performs a full load and discards it, so a call costs as much as building the document.
bool SvgDocument::canLoadFile(const std::u16string& path)
{
    try {
        SvgDocument document(path);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

SvgDocument::SvgDocument(const std::u16string& path) : image(loadImage(path))
{
    // Shapes without a fill of their own draw white until a colour is asked for, and take
    // the asked colour with the black ones of a monochrome document.
    if (image.foundColorClear())
        image.setRootFill({1, 1, 1, 1});
}

void SvgDocument::render(Platform::Canvas& canvas, int width, int height) const
{
    try {
        image.render(canvas, width, height);
    } catch (const Platform::SvgRefused& refused) {
        throw System::Exception::make("Media::SvgDocument::render", refused.what());
    }
}

std::unique_ptr<Platform::Canvas> SvgDocument::createCanvas(const std::u16string& path, int width, int height,
    const Platform::DrawColor& color, Platform::CanvasFormat format)
{
    try {
        auto canvas = std::make_unique<Platform::Canvas>(width, height, format);
        SvgDocument document(path);
        // A document of several colours keeps them, and color has no effect on it.
        if (document.isMonochrome())
            document.setColor(color);
        document.render(*canvas, width, height);
        return canvas;
    } catch (const std::exception& e) {
        System::Log::warn("Media::SvgDocument::createImage", "svg image not created. %s", e.what());
        return nullptr;
    }
}

} // namespace Media

namespace Media {

ResourceBufferPtr SvgDocument::createImage(const std::u16string& path, int width, int height,
    const Platform::DrawColor& color, int format)
{
    try {
        // The format is settled first because both the canvas format and the GPU buffer follow
        // from it.
        if (format == 0)
            format = Direct3DService::Get().PixelFormat;
        // createCanvas has already logged its own failure, so a null result is passed on without a
        // second message.
        auto canvas = createCanvas(path, width, height, color, CanvasUpload::canvasFormatFor(format));
        if (!canvas)
            return nullptr;
        return CanvasUpload::createBuffer(*canvas, format);
    } catch (const std::exception& e) {
        System::Log::warn("Media::SvgDocument::createImage", "svg image not created. %s", e.what());
        return nullptr;
    }
}

} // namespace Media
