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
    const int32_t format = image.format();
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

    const auto width = static_cast<uint32_t>(image.width());
    const auto height = static_cast<uint32_t>(image.height());
    ResourceBuffer upload(0, 0);
    upload.assignPixels(format, width, height, image.data(), static_cast<uint32_t>(image.pitch()));
    auto destination = std::make_unique<ResourceBuffer>(width, height);

    std::lock_guard guard(mutex);
    const ConstantBufferCommon* constants = nullptr;
    if (format == PixelFormat::kYC48 || format == PixelFormat::kYUY2) {
        yuvConstants.update(&YUVformat::uploadBlock(format, choice, image.height()));
        constants = &yuvConstants;
    }
    shader->drawFromResourceWithConstants(*destination, upload, constants, nullptr);
    return destination;
}

std::shared_ptr<ImageBuffer> ResourceConvert::readBack(ResourceBuffer& source, int32_t format, bool straightAlpha,
    const std::u16string& colorSpace, int32_t fullRange)
{
    source.createShaderResourceView();
    return readBackFrom({source.getFormat(), source.getWidth(), source.getHeight(), source.getTexture(),
                            [&source](void* pixels, uint32_t pitch) { source.readBack(pixels, pitch); }},
        format, straightAlpha, colorSpace, fullRange);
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
    const int32_t width = static_cast<int32_t>(source.width);
    const int32_t height = static_cast<int32_t>(source.height);
    auto image = ImageBuffer::makeShared(format, width, height);
    if (format == PixelFormat::kRGBA16F) {
        source.readBack(image->data(), static_cast<uint32_t>(image->pitch()));
        return image;
    }

    // The pass draws into a render buffer of the target's GPU format: YUY2 goes through
    // 8-bit RGBA (packed by pairs afterwards), 88 through BGRA with alpha 1.
    PixelShader* shader = &copy;
    int32_t renderFormat = format;
    switch (format) {
    case PixelFormat::kYC48: shader = &rgbToYuv; break;
    case PixelFormat::kYUY2: shader = &rgbToYuv; renderFormat = PixelFormat::kRGBA8; break;
    case PixelFormat::kRGBA8:
    case PixelFormat::kBGRA8: shader = straightAlpha ? &straighten : &withinAlpha; break;
    case PixelFormat::kBGRX8: shader = &opaque; renderFormat = PixelFormat::kBGRA8; break;
    default: break;
    }
    RenderBuffer target(renderFormat, {1, 0});
    target.createTexture2D(source.width, source.height);

    std::lock_guard guard(mutex);
    {
        auto& context = direct3D->context();
        auto lock = context.lock();
        if (shader == &rgbToYuv) {
            yuvConstants.update(&YUVformat::readBackBlock(format, colorSpace, fullRange, height));
            context.setConstantBuffer(0, &yuvConstants.get());
        }
        shader->drawFromView(target, source.view, nullptr);
    }
    if (format == PixelFormat::kYUY2)
        return target.readBackImageYUY2();
    target.readBackInto(image->data(), static_cast<uint32_t>(image->pitch()));
    if (format == PixelFormat::kBGRX8)
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                image->row(y)[size_t(x) * 4 + 3] = 0;
    return image;
}

} // namespace Media
