#include "media/ResourceConvert.h"

#include <cstring>
#include <vector>

#include "media/PixelFormat.h"
#include "media/RenderBuffer.h"
#include "shader/ShaderSetNames.h"
#include "system/Exception.h"

namespace Media {

namespace {

constexpr const char* kPlace = "Media::ResourceConvert::convert";

[[noreturn]] void unsupported(int32_t from, int32_t to)
{
    throw System::Exception::makeFormat(kPlace, "unsupported convert format.", "DXGI format %d -> %d", from, to);
}

std::mutex sharedMutex;
std::unique_ptr<ResourceConvert> sharedConvert;

} // namespace

ResourceConvert& ResourceConvert::shared()
{
    std::lock_guard lock(sharedMutex);
    if (!sharedConvert)
        sharedConvert = std::make_unique<ResourceConvert>();
    return *sharedConvert;
}

void ResourceConvert::releaseShared()
{
    std::lock_guard lock(sharedMutex);
    sharedConvert.reset();
}

ResourceConvert::ResourceConvert()
{
    using Shader::ShaderSetNames;
    yuvToRgb.loadEmbedded(ShaderSetNames::kImage[0]);
    yuy2ToRgb.loadEmbedded(ShaderSetNames::kImageYuy2ToRgb);
    rgbToYuv.loadEmbedded(ShaderSetNames::kImage[1]);
    copy.loadEmbedded(ShaderSetNames::kImage[2]);
    premultiply.loadEmbedded(ShaderSetNames::kImage[12]);
    straighten.loadEmbedded(ShaderSetNames::kImage[13]);
    opaque.loadEmbedded(ShaderSetNames::kImage[14]);
    withinAlpha.loadEmbedded(ShaderSetNames::kImage[15]);
}

std::unique_ptr<ResourceBuffer> ResourceConvert::convert(const ImageBuffer& image, const YUVformat::Choice& choice)
{
    return convertRows(image.format(), static_cast<uint32_t>(image.width()), static_cast<uint32_t>(image.height()),
        image.data(), static_cast<uint32_t>(image.pitch()), YUVformat::forCoded(choice, image.codedColor()),
        PixelTransfer::Threads::kHelpers);
}

std::unique_ptr<ResourceBuffer> ResourceConvert::convertPixels(int32_t format, uint32_t width, uint32_t height,
    const void* pixels, uint32_t pitch, const YUVformat::Choice& choice, PixelTransfer::Threads threads)
{
    return convertRows(format, width, height, pixels, pitch, choice, threads);
}

std::unique_ptr<ResourceBuffer> ResourceConvert::convertRows(int32_t format, uint32_t width, uint32_t height,
    const void* pixels, uint32_t pitch, const YUVformat::Choice& choice, PixelTransfer::Threads threads)
{
    if (direct3D->PixelFormat != PixelFormat::kRGBA16F)
        unsupported(format, direct3D->PixelFormat);
    PixelShader* shader = nullptr;
    switch (format) {
    case PixelFormat::kRGBA16F:
    case PixelFormat::kRGBA16: shader = &copy; break;
    case PixelFormat::kYC48: shader = &yuvToRgb; break;
    case PixelFormat::kYUY2: shader = &yuy2ToRgb; break;
    case PixelFormat::kRGBA8:
    case PixelFormat::kBGRA8: shader = &premultiply; break;
    case PixelFormat::kBGRX8: shader = &opaque; break;
    default: unsupported(format, PixelFormat::kRGBA16F);
    }

    // The conversion writes every pixel: the destination needs no clear first.
    auto destination = ResourceBuffer::createForFullDraw(width, height);
    // Straight 8-bit pixels are premultiplied on the CPU as they are copied into staging
    // memory and land in the destination with one transfer: no upload image and no draw. On a
    // software rasteriser the draw costs several times the conversion on the CPU.
    const bool straight8 = format == PixelFormat::kRGBA8 || format == PixelFormat::kBGRA8;
    if (straight8 && pixels && destination->getTexture() && width <= ResourceBuffer::kMaxSide
        && height <= ResourceBuffer::kMaxSide && pitch >= uint64_t(width) * 4) {
        PixelTransfer::writePremultiplied(direct3D->context(), *destination->getTexture(), pixels, pitch,
            PixelTransfer::orderOf(format), threads);
        return destination;
    }
    // YUY2 frames, most of a movie's, the same way through the colour block.
    if (format == PixelFormat::kYUY2 && pixels && destination->getTexture() && width <= ResourceBuffer::kMaxSide
        && height <= ResourceBuffer::kMaxSide && pitch >= (uint64_t(width) + 1) / 2 * 4) {
        PixelTransfer::writeYuy2(direct3D->context(), *destination->getTexture(), pixels, pitch,
            YUVformat::uploadBlock(format, choice, static_cast<int32_t>(height)), threads);
        return destination;
    }
    std::lock_guard guard(mutex);
    // The upload image of the last call takes the new rows when the picture has its size and
    // one of the 8-bit four-byte formats (one texel a pixel); the context orders the copy
    // after the draw that read it. Anything else gets a new image.
    const bool fourBytes = format == PixelFormat::kRGBA8 || format == PixelFormat::kBGRA8 || format == PixelFormat::kBGRX8;
    if (fourBytes && upload.getTexture() && upload.getWidth() == width && upload.getHeight() == height
        && upload.getFormat() == format && pixels && pitch >= uint64_t(width) * 4)
        direct3D->context().upload(*upload.getTexture(), pixels, pitch);
    else
        upload.assignPixels(format, width, height, pixels, pitch);
    const ConstantBufferCommon* constants = nullptr;
    if (format == PixelFormat::kYC48 || format == PixelFormat::kYUY2) {
        yuvConstants.update(&YUVformat::uploadBlock(format, choice, static_cast<int32_t>(height)));
        constants = &yuvConstants;
    }
    shader->drawFromResourceWithConstants(*destination, upload, constants, nullptr);
    return destination;
}

ResourceConvert::Source ResourceConvert::sourceOf(ResourceBuffer& buffer)
{
    buffer.createShaderResourceView();
    return {buffer.getFormat(), buffer.getWidth(), buffer.getHeight(), buffer.getTexture(),
        [&buffer](void* pixels, uint32_t pitch) { buffer.readBack(pixels, pitch); }};
}

void ResourceConvert::readBackInto(ResourceBuffer& source, int32_t format, bool straightAlpha, void* pixels,
    uint32_t pitch, PixelTransfer::Threads threads)
{
    if (format == PixelFormat::kYUY2)
        unsupported(source.getFormat(), format);
    readBackRows(sourceOf(source), format, straightAlpha, u"", 0, pixels, pitch, threads);
}

std::shared_ptr<ImageBuffer> ResourceConvert::readBack(ResourceBuffer& source, int32_t format, bool straightAlpha,
    const std::u16string& colorSpace, int32_t fullRange)
{
    return readBackFrom(sourceOf(source), format, straightAlpha, colorSpace, fullRange);
}

std::shared_ptr<ImageBuffer> ResourceConvert::readBack(RenderBuffer& source, int32_t format, bool straightAlpha,
    const std::u16string& colorSpace, int32_t fullRange)
{
    Platform::GpuImage* view = source.createShaderResourceView();
    if (!view)
        unsupported(source.getFormat(), format);
    return readBackFrom({source.getFormat(), source.getWidth(), source.getHeight(), view,
                            [&source](void* pixels, uint32_t pitch) { source.readBackInto(pixels, pitch); }},
        format, straightAlpha, colorSpace, fullRange);
}

std::shared_ptr<ImageBuffer> ResourceConvert::readBackFrom(const Source& source, int32_t format, bool straightAlpha,
    const std::u16string& colorSpace, int32_t fullRange)
{
    if (source.format != PixelFormat::kRGBA16F || !PixelFormat::find(format))
        unsupported(source.format, format);
    if (format == PixelFormat::kYUY2) {
        // Drawn into 8-bit RGBA, then packed by pairs.
        RenderBuffer target(PixelFormat::kRGBA8, {1, 0});
        target.createTexture2D(source.width, source.height);
        std::lock_guard guard(mutex);
        {
            auto& context = direct3D->context();
            auto lock = context.lock();
            yuvConstants.update(&YUVformat::readBackBlock(format, colorSpace, fullRange, int32_t(source.height)));
            context.setConstantBuffer(0, &yuvConstants.get());
            rgbToYuv.drawFromView(target, source.view, nullptr);
        }
        return target.readBackImageYUY2();
    }
    auto image = ImageBuffer::makeShared(format, static_cast<int32_t>(source.width), static_cast<int32_t>(source.height));
    readBackRows(source, format, straightAlpha, colorSpace, fullRange, image->data(),
        static_cast<uint32_t>(image->pitch()), PixelTransfer::Threads::kHelpers);
    return image;
}

void ResourceConvert::readBackRows(const Source& source, int32_t format, bool straightAlpha,
    const std::u16string& colorSpace, int32_t fullRange, void* pixels, uint32_t pitch, PixelTransfer::Threads threads)
{
    if (source.format != PixelFormat::kRGBA16F || !PixelFormat::find(format))
        unsupported(source.format, format);
    if (format == PixelFormat::kRGBA16F) {
        source.readBack(pixels, pitch);
        return;
    }
    if (straightAlpha && (format == PixelFormat::kRGBA8 || format == PixelFormat::kBGRA8)) {
        // Straightened on the CPU where the read-back lands: no draw and no 8-bit image.
        PixelTransfer::readStraight(direct3D->context(), *source.view, PixelTransfer::orderOf(format), pixels, pitch,
            threads);
        return;
    }
    if (format == PixelFormat::kBGRX8) {
        // The opaque pass's bytes made on the CPU where the read-back lands: on a software
        // rasteriser the full-frame draw into an 8-bit target and the pass over its alpha
        // cost several times the conversion.
        PixelTransfer::readOpaque(direct3D->context(), *source.view, pixels, pitch, threads);
        return;
    }

    // The pass draws into a render buffer of the target's GPU format.
    PixelShader* shader = &copy;
    int32_t renderFormat = format;
    switch (format) {
    case PixelFormat::kYC48: shader = &rgbToYuv; break;
    case PixelFormat::kRGBA8:
    case PixelFormat::kBGRA8: shader = straightAlpha ? &straighten : &withinAlpha; break;
    default: break;
    }
    std::lock_guard guard(mutex);
    if (!readTarget || readTarget->getFormat() != renderFormat)
        readTarget = std::make_unique<RenderBuffer>(renderFormat, Direct3DService::SampleDesc{1, 0});
    readTarget->createTexture2D(source.width, source.height);
    {
        auto& context = direct3D->context();
        auto lock = context.lock();
        if (shader == &rgbToYuv) {
            yuvConstants.update(&YUVformat::readBackBlock(format, colorSpace, fullRange, int32_t(source.height)));
            context.setConstantBuffer(0, &yuvConstants.get());
        }
        shader->drawFromView(*readTarget, source.view, nullptr);
    }
    readTarget->readBackInto(pixels, pitch);
}

} // namespace Media
