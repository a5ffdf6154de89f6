#include "platform/image/PngFileWrite.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <new>

namespace Platform {

namespace {

// What libpng's callbacks reach. The bytes grow in a string the caller owns; libpng leaves
// its calls by a jump, so a failure is kept as text and raised after the jump.
struct PngTarget {
    std::string* bytes = nullptr;
    char message[200] = {};
};

void writeBytes(png_structp png, png_bytep data, size_t length)
{
    auto& target = *static_cast<PngTarget*>(png_get_io_ptr(png));
    bool grown = true;
    try {
        target.bytes->append(reinterpret_cast<const char*>(data), length);
    } catch (const std::bad_alloc&) {
        grown = false;
    }
    if (!grown)
        png_error(png, "out of memory");
}

void flushBytes(png_structp) {}

[[noreturn]] void onError(png_structp png, png_const_charp text)
{
    auto& target = *static_cast<PngTarget*>(png_get_error_ptr(png));
    std::snprintf(target.message, sizeof target.message, "%s", text ? text : "");
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// Holds nothing that needs destroying, so the jump back into it skips nothing.
bool writeRows(png_structp png, png_infop info, const uint8_t* pixels, int width, int height, size_t stride,
    PixelLayout layout)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    const bool alpha = layout != PixelLayout::Bgrx;
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
        alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
        PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH);
    png_set_compression_strategy(png, Z_RLE);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    if (layout != PixelLayout::Rgba)
        png_set_bgr(png);
    if (!alpha)
        png_set_filler(png, 0, PNG_FILLER_AFTER); // the fourth byte is left out
    for (int y = 0; y < height; ++y)
        png_write_row(png, pixels + stride * size_t(y));
    png_write_end(png, info);
    return true;
}

} // namespace

std::string encodeQuickPng(const std::string& name, const uint8_t* pixels, int width, int height, int stride,
    PixelLayout layout)
{
    std::string bytes;
    PngTarget target;
    target.bytes = &bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &target, onError, onWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const bool created = info != nullptr;
    bool written = false;
    if (created) {
        png_set_write_fn(png, &target, writeBytes, flushBytes);
        written = writeRows(png, info, pixels, width, height, size_t(stride), layout);
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    if (!created)
        throw ImageFileError("image file cannot be written: " + name + " (out of memory)");
    if (!written)
        throw ImageFileError("image file cannot be written: " + name + " (" + target.message + ")");
    return bytes;
}

} // namespace Platform
