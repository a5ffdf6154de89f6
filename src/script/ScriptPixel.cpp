/*
 * Moves pixels between the host's images and a script, singly or as whole blocks. Single-pixel
 * calls turn the get or put choice in the host's pixel options into a Target, afresh on every
 * call. Reads then go through readCache to a CPU copy that the host holds, while writes and copies
 * pack their arguments into 32 bytes of constants for dispatchPoint. Block calls look an image up
 * by name instead, and convert on the CPU for RGBA16F images or with a shader pass otherwise.
 */
#include "script/ScriptPixel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "media/ConstantBufferCommon.h"
#include "media/ImageBuffer.h"
#include "media/PixelFormat.h"
#include "media/PixelTransfer.h"
#include "media/RenderBuffer.h"
#include "media/ResourceConvert.h"
#include "media/ResourceBuffer.h"
#include "resource/ResourceService.h"
#include "script/ScriptBufferNames.h"
#include "system/Log.h"

namespace Plugin::ScriptPixel {
namespace {

// The image set's conversions and the point shaders of the resource service.
constexpr size_t kPremultiplyShader = 12;
constexpr size_t kUnpremultiplyShader = 13;
// These index the compute shaders, a separate table from the image shaders above, so equal numbers
// would not clash.
constexpr size_t kPointWrite = 0, kPointCopySame = 1, kPointCopyTwo = 2;

Resource::ShaderTables& shaders() { return Resource::ResourceService::Get().shaders(); }

// One sample at quality 0 is how Direct3D describes a surface without multisampling.
Media::Direct3DService::SampleDesc singleSample() { return {1, 0}; }

// A borrowed view of one image: findTarget sets at most one of the two pointers, and with neither
// set the sizes read as 0.
struct Target {
    Media::ResourceBuffer* object = nullptr;
    Media::RenderBuffer* frame = nullptr;

    explicit operator bool() const { return object || frame; }
    // Serves as a cache key and is compared, not dereferenced.
    const void* identity() const { return object ? static_cast<const void*>(object) : frame; }
    uint32_t width() const { return object ? object->getWidth() : frame ? frame->getWidth() : 0; }
    uint32_t height() const { return object ? object->getHeight() : frame ? frame->getHeight() : 0; }
    // Call it on a non-empty Target only, since the second path dereferences frame without a test.
    Platform::GpuImage* storage() const
    {
        if (object) {
            object->createUnorderedAccessView();
            return object->getTexture();
        }
        return Media::ShaderRenderBuffer(*frame).getUnorderedAccessView();
    }
};

// Target 1 is the frame, anything else the object image; an empty image counts as none.
Target findTarget(ScriptBufferHost& host, int32_t which)
{
    Target target;
    if (which == 1)
        target.frame = findFrameBuffer(host);
    else if (auto* image = host.objectImage(); image && image->getTexture())
        target.object = image;
    return target;
}

// The read cache for the get target, made again when it was read from another image or
// the image's size changed.
const Media::ImageBuffer* readCache(ScriptBufferHost& host)
{
    // The pointer returned belongs to the host's cache and goes stale once that cache is cleared
    // or refilled.
    const Target target = findTarget(host, host.pixelOptions().get);
    if (!target || !target.width() || !target.height())
        return nullptr;
    auto& cache = host.pixelCache();
    // Identity and size are all that is compared, so new contents in the same image go unnoticed
    // here. Code that needs a fresh read must clear the cache, as putPixelData does for "object".
    if (cache.image && cache.source == target.identity() && uint32_t(cache.image->width()) == target.width()
        && uint32_t(cache.image->height()) == target.height())
        return cache.image.get();
    if (target.frame)
        cache.image = target.frame->getImageBuffer(kFormatBgra, true);
    else if (target.object->getFormat() == Media::PixelFormat::kRGBA16F)
        cache.image = Media::ResourceConvert::shared().readBack(*target.object, kFormatBgra, true);
    else {
        // Other object formats are straightened by a shader into a BGRA surface of the same size,
        // so all three paths leave the byte order that getPixel expects.
        Media::RenderBuffer straight(kFormatBgra, singleSample());
        straight.createTexture2D(target.width(), target.height());
        shaders().image(kUnpremultiplyShader).drawToRenderBuffer(straight, *target.object);
        cache.image = straight.readBackImage();
    }
    cache.source = target.identity();
    return cache.image.get();
}

// One point shader dispatched with its 32 constant bytes; the put target at u0 and, for
// the two-image copy, the get target at u1.
void dispatchPoint(size_t shader, const void* constants, Platform::GpuImage* put, Platform::GpuImage* get)
{
    auto& service = Media::Direct3DService::Get();
    auto& context = service.context();
    // Held until the function returns, so that binding, dispatch and unbinding stay together on
    // the shared context.
    auto lock = context.lock();
    Media::ConstantBufferCommon buffer(32);
    // The pointer carries no size: constants must address at least 32 bytes, which both callers
    // check with a static_assert.
    buffer.update(constants);
    context.setComputeConstantBuffer(0, &buffer.get());
    context.setComputeStorageImage(0, put);
    if (get)
        context.setComputeStorageImage(1, get);
    // A single thread group is enough because the pixel's position travels in the constants.
    shaders().compute(shader).dispatch(1, 1, 1);
    // Unbinding frees the images for other uses, as Direct3D does not let one be written and read
    // through separate bindings at once. The constant buffer is a local and must leave its slot
    // before it is destroyed.
    context.setComputeStorageImage(0, nullptr);
    if (get)
        context.setComputeStorageImage(1, nullptr);
    context.setComputeConstantBuffer(0, nullptr);
}

// The frame (or an image not in the working format): the block drawn in through the
// premultiply pass.
void putByDraw(Media::ShaderBufferInstance& target, const void* data, uint32_t width, uint32_t height, int format)
{
    Media::ResourceBuffer block(0, 0);
    block.copyFromRGBA(format, data, width, height);
    auto& context = Media::Direct3DService::Get().context();
    auto lock = context.lock();
    target.bindRenderTarget();
    context.setTexture(0, block.getTexture());
    shaders().image(kPremultiplyShader).draw(Shader::BlendStateList::shared()[Shader::BlendStateList::kCopy].createResource(), nullptr);
    // The block's texture is a local too, so its slot is emptied before it goes out of scope.
    context.setTexture(0, nullptr);
    context.setRenderTarget(nullptr);
}

// Halves away from zero, in the precision of the value.
template <class T>
int32_t roundAway(T v)
{
    // Negative values are mirrored, floored and mirrored back: 2.5 gives 3 and -2.5 gives -3,
    // where a plain floor(v + 0.5) would give -2.
    return static_cast<int32_t>(v < 0 ? -std::floor(-v + T(0.5)) : std::floor(v + T(0.5)));
}

} // namespace

std::pair<uint32_t, uint32_t> getTargetSize(ScriptBufferHost& host, bool put)
{
    const auto& options = host.pixelOptions();
    const Target target = findTarget(host, put ? options.put : options.get);
    return {target.width(), target.height()};
}

std::optional<uint32_t> getPixel(ScriptBufferHost& host, int64_t x, int64_t y)
{
    const auto* image = readCache(host);
    if (!image)
        return std::nullopt;
    // With a width of 100, x = -5 reads column 0 and x = 250 reads column 99. The upper bound
    // cannot be negative because readCache refuses empty targets, and clamping in 64 bits makes
    // the later narrowing of y harmless.
    x = std::clamp<int64_t>(x, 0, image->width() - 1);
    y = std::clamp<int64_t>(y, 0, image->height() - 1);
    uint32_t pixel;
    // On a little-endian machine the bytes B, G, R, A load with B lowest; memcpy avoids any
    // alignment demand on the row.
    std::memcpy(&pixel, image->row(int32_t(y)) + x * 4, 4);
    return pixel;
}

void putPixel(ScriptBufferHost& host, int32_t x, int32_t y, const std::array<float, 4>& straight)
{
    const Target target = findTarget(host, host.pixelOptions().put);
    if (!target || !target.width())
        return;
    // Colour is premultiplied here: straight (1, 0.5, 0, 0.5) is sent as (0.5, 0.25, 0, 0.5). The
    // position goes through unclamped, unlike in getPixel.
    struct {
        float colour[4];
        int32_t position[2];
        int32_t blend;
        int32_t padding;
    } constants{{straight[0] * straight[3], straight[1] * straight[3], straight[2] * straight[3], straight[3]},
        {x, y}, host.pixelOptions().blend, 0};
    static_assert(sizeof(constants) == 32);
    dispatchPoint(kPointWrite, &constants, target.storage(), nullptr);
}

void copyPixel(ScriptBufferHost& host, int32_t dx, int32_t dy, int32_t sx, int32_t sy)
{
    const auto& options = host.pixelOptions();
    const Target put = findTarget(host, options.put);
    if (!put || !put.width())
        return;
    struct {
        int32_t destination[2];
        int32_t source[2];
        int32_t blend;
        int32_t padding[3];
    } constants{{dx, dy}, {sx, sy}, options.blend, {0, 0, 0}};
    static_assert(sizeof(constants) == 32);
    // Both sides are compared with 1 because findTarget treats every other value as the object
    // image. When they name the same image it is bound once, at u0.
    if ((options.get == 1) == (options.put == 1)) {
        dispatchPoint(kPointCopySame, &constants, put.storage(), nullptr);
        return;
    }
    const Target get = findTarget(host, options.get);
    if (!get)
        return;
    dispatchPoint(kPointCopyTwo, &constants, put.storage(), get.storage());
}

std::array<int32_t, 4> toYC(uint32_t pixel)
{
    // Scaling first puts the channels in 0..4096. Opaque red gives Y 1225 (0.299 * 4096 = 1224.7),
    // Cb -692, Cr 2048 and alpha 4096.
    constexpr float kScale = 16.062746f; // 4096 / 255
    const float b = float(pixel & 255) * kScale, g = float((pixel >> 8) & 255) * kScale,
                r = float((pixel >> 16) & 255) * kScale;
    return {roundAway(0.299f * r + 0.587f * g + 0.114f * b), roundAway(-0.331f * g - 0.169f * r + 0.5f * b),
        roundAway(0.5f * r - 0.419f * g - 0.081f * b), roundAway(float(pixel >> 24) * kScale)};
}

std::array<float, 4> fromYC(int64_t y, int64_t cb, int64_t cr, int64_t alpha)
{
    const double Y = double(y), Cb = double(cb), Cr = double(cr);
    // Rounding to whole 255ths before the final division undoes the rounding of toYC: 1225, -692,
    // 2048 comes back as exactly 255, 0, 0. Values beyond the range survive, so Y 8192 with no
    // chroma gives 2.0.
    const int32_t blue = roundAway((Y + 1.772 * Cb) * 255 / 4096);
    const int32_t green = roundAway((Y - 0.344 * Cb - 0.714 * Cr) * 255 / 4096);
    const int32_t red = roundAway((Y + 1.402 * Cr) * 255 / 4096);
    const int32_t a = roundAway(float(alpha) * 255.0f / 4096.0f);
    return {float(red) / 255.0f, float(green) / 255.0f, float(blue) / 255.0f, float(a) / 255.0f};
}

int getPixelFormat(ScriptBufferHost& host, const std::optional<std::string_view>& name)
{
    if (!name || *name == "rgba")
        return kFormatRgba;
    if (*name == "bgra")
        return kFormatBgra;
    // A string_view need not end in a null, so a temporary string supplies one for %s and lives
    // until the call ends.
    System::Log::script(host.scriptName(), "invalid format type. name=%s", std::string(*name).c_str());
    return 0;
}

std::optional<std::pair<uint32_t, uint32_t>> getPixelData(ScriptBufferHost& host, std::string_view name, int format,
    const std::function<void*(size_t bytes)>& allocate)
{
    auto source = findReadBuffer(host, name);
    // These tests precede allocate, so a result of nothing means that it was not called. Once
    // called, it must give width * height * 4 bytes or throw.
    if (!source || !source->getWidth() || !source->getHeight() || !format)
        return std::nullopt;
    const uint32_t width = source->getWidth(), height = source->getHeight();
    Platform::GpuImage* view = source->getShaderResourceView();
    if (view && view->format() == Media::PixelFormat::kRGBA16F) {
        // Straightened on the CPU where the read-back lands, straight into the script's block.
        void* destination = allocate(size_t(width) * height * 4);
        Media::PixelTransfer::readStraight(Media::Direct3DService::Get().context(), *view,
            Media::PixelTransfer::orderOf(format), destination, size_t(width) * 4);
        return std::make_pair(width, height);
    }
    // The block first: it is refused before anything is built when it would not fit.
    void* destination = allocate(size_t(width) * height * 4);
    // Drawing into a surface of the requested format lets the GPU settle the channel order before
    // the copy out.
    Media::RenderBuffer straight(format, singleSample());
    straight.createTexture2D(width, height);
    shaders().image(kUnpremultiplyShader).drawFromView(straight, view, nullptr);
    straight.copyToRGBA(destination);
    return std::make_pair(width, height);
}

void putPixelData(ScriptBufferHost& host, std::string_view name, const void* data, size_t bytes, int64_t width,
    int64_t height, int format)
{
    // A block shorter than its sides say would be read past its end.
    constexpr int64_t kMaxSide = Media::ResourceBuffer::kMaxSide;
    // The side limits come before the product, which therefore stays within 16384 * 16384 * 4 =
    // 2^30 bytes. A 10 x 10 image needs 400 bytes; 399 throws, while a longer block is accepted
    // and its tail ignored.
    if (!data || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide
        || bytes < size_t(width) * size_t(height) * 4)
        throw ScriptUsageError("invalid userdata");
    if (!format)
        return;
    // Looked up after all the checks, because this call may make or replace the image.
    auto target = getWriteBuffer(host, name, uint32_t(width), uint32_t(height));
    if (!target)
        return;
    // The cast gives null for other kinds of target, which then take the draw path.
    auto* plain = dynamic_cast<Media::ShaderResourceBuffer*>(target.get());
    if (plain && plain->resource().getTexture() && plain->resource().getFormat() == Media::PixelFormat::kRGBA16F) {
        // Premultiplied on the CPU as it goes into staging memory and copied over the whole
        // image: no upload image and no draw.
        Media::PixelTransfer::writePremultiplied(Media::Direct3DService::Get().context(),
            *plain->resource().getTexture(), data, size_t(width) * 4, Media::PixelTransfer::orderOf(format));
    } else
        putByDraw(*target, data, uint32_t(width), uint32_t(height), format);
    // The object image may now differ in size or contents, so the host's fields are refreshed and
    // the CPU copy dropped for the next getPixel.
    if (name == "object") {
        host.refreshObjectFields();
        host.pixelCache().clear();
    }
}

} // namespace Plugin::ScriptPixel
