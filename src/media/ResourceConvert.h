#pragma once
// Pictures across the CPU-GPU boundary: an image of any pixel format uploaded into the
// working format (RGBA 16-bit float, premultiplied), and a working-format buffer read back
// into an image of any format, YUV through the colour tables. The arithmetic runs in the
// image-set shaders, except for straight 8-bit RGBA and BGRA, which PixelTransfer converts on
// the CPU in the staging memory with the shaders' exact results; ImageConvert computes the
// same on the CPU.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "media/ConstantBufferCommon.h"
#include "media/Direct3DService.h"
#include "media/ImageBuffer.h"
#include "media/PixelShader.h"
#include "media/PixelTransfer.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "media/YUVformat.h"

namespace Media {

class ResourceConvert : public Direct3DInstance {
public:
    // Loads the conversion shaders (image-set shaders 0, 1, 2, 12 to 15 and the YUY2 form
    // of shader 0).
    ResourceConvert();

    // The converter the buffers use, made on first use; let go before the device goes.
    static ResourceConvert& shared();
    static void releaseShared();

    // A working-format buffer of the image's size holding the image: 10 and 11 copied, 13
    // and 107 through the YUV2RGB entry of the choice, 28 and 87 premultiplied, 88 opaque.
    std::unique_ptr<ResourceBuffer> convert(const ImageBuffer& image, const YUVformat::Choice& choice);
    // The same for rows of pixels held elsewhere (a plugin's memory): no copy of them is made
    // before the upload. Helper threads read them only when the caller says the memory is
    // known to be there.
    std::unique_ptr<ResourceBuffer> convertPixels(int32_t format, uint32_t width, uint32_t height,
        const void* pixels, uint32_t pitch, const YUVformat::Choice& choice,
        PixelTransfer::Threads threads = PixelTransfer::Threads::kCallerOnly);

    // The buffer (working format) as an image of the format: 28 and 87 with straight alpha
    // when asked, else premultiplied with every channel within alpha; 88 opaque; 13 and 107
    // through the RGB2YUV entry named colorSpace (empty or unknown: by height) and the
    // range flag. Throws "unsupported convert format." for other pairs.
    std::shared_ptr<ImageBuffer> readBack(ResourceBuffer& source, int32_t format, bool straightAlpha,
        const std::u16string& colorSpace = u"", int32_t fullRange = 0);
    // The buffer as rows of 8-bit RGBA, BGRA or the working format written straight into the
    // caller's memory (pitch bytes apart, a plugin's perhaps), with no image in between; helper
    // threads write there only when the caller says the memory is known to be there.
    void readBackInto(ResourceBuffer& source, int32_t format, bool straightAlpha, void* pixels, uint32_t pitch,
        PixelTransfer::Threads threads = PixelTransfer::Threads::kCallerOnly);
    // The same for a single-sampled render buffer in the working format.
    std::shared_ptr<ImageBuffer> readBack(RenderBuffer& source, int32_t format, bool straightAlpha,
        const std::u16string& colorSpace = u"", int32_t fullRange = 0);

    // The copy that sets alpha to 1 (image-set shader 14).
    PixelShader& opaqueCopy() { return opaque; }

private:
    // source: a working-format image that can be sampled (and read back directly).
    struct Source {
        int32_t format;
        uint32_t width, height;
        Platform::GpuImage* view;
        std::function<void(void*, uint32_t)> readBack;
    };
    std::shared_ptr<ImageBuffer> readBackFrom(const Source& source, int32_t format, bool straightAlpha,
        const std::u16string& colorSpace, int32_t fullRange);
    std::unique_ptr<ResourceBuffer> convertRows(int32_t format, uint32_t width, uint32_t height, const void* pixels,
        uint32_t pitch, const YUVformat::Choice& choice, PixelTransfer::Threads threads);
    // Every format but YUY2 (packed by pairs from 8-bit RGBA afterwards).
    void readBackRows(const Source& source, int32_t format, bool straightAlpha, const std::u16string& colorSpace,
        int32_t fullRange, void* pixels, uint32_t pitch, PixelTransfer::Threads threads);
    static Source sourceOf(ResourceBuffer& buffer);

    PixelShader yuvToRgb;
    PixelShader yuy2ToRgb;
    PixelShader rgbToYuv;
    PixelShader copy;
    PixelShader premultiply;
    PixelShader straighten;
    PixelShader opaque;
    PixelShader withinAlpha;
    ConstantBufferCommon yuvConstants{sizeof(YUVformat::Block)};
    // One conversion at a time: the constants and the buffers below are shared.
    std::mutex mutex;
    // Kept across calls, so a picture of the same size as the last one costs no new image.
    ResourceBuffer upload{0, 0};
    std::unique_ptr<RenderBuffer> readTarget;
};

} // namespace Media
