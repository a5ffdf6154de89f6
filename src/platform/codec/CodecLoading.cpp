/*
 * Stands in for the FFmpeg libraries at link time: it defines functions with FFmpeg's own names,
 * and each passes its call on to the real function. The first call of a forwarder goes through
 * bind(), which asks opened() for the library handles and looks the name up; later calls use the
 * stored pointer. opened() loads all five libraries together, whichever function was called first.
 * startLibraryLoading() only moves that work earlier, onto a thread, and the forwarders work the
 * same without it. A library or function that cannot be found ends the process, so callers have no
 * loading error to handle.
 */
#include "platform/codec/CodecLoading.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <system_error>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libavutil/tx.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace Platform::Codec {
namespace {

// The values index both kFiles and the handles, so the two lists must keep the same order, and
// kLibraries must stay last because it is their length. A name left out of kFiles would be a null
// entry, for which dlopen returns the program itself instead of failing.
enum Library { avutil, swresample, swscale, avcodec, avformat, kLibraries };

// The files the headers were written for (an FFmpeg library's file name carries its major
// version), in the order they depend on each other.
constexpr const char* kFiles[kLibraries] = {
    "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
    "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
    "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
    "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
    "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
};

// A missing or broken library ends the program as the program loader ended it when the
// libraries were linked: with the loader's text and status 127.
[[noreturn]] void missing(const char* what)
{
    // stderr is unbuffered, so the text is out before _Exit, which need not flush streams.
    std::fprintf(stderr, "tarvok2: error while loading shared libraries: %s\n", what);
    // _Exit runs no static destructors. A plain exit would run the one that joins the loading
    // thread, and this code may be running on that very thread, which cannot join itself.
    std::_Exit(127);
}

// The handles, opened once by whichever thread comes first; call_once makes the others
// wait and see them.
const std::array<void*, kLibraries>& opened()
{
    // The handles are not closed again, because the forwarders keep pointers into these libraries
    // until the process ends.
    static std::array<void*, kLibraries> handles{};
    static std::once_flag once;
    std::call_once(once, [] {
        // RTLD_LAZY leaves the libraries' own function references to be resolved when first used,
        // which shortens the opening. RTLD_LOCAL keeps their symbols out of the global scope, so
        // they are reached here only through a handle. dlerror() describes the latest failure, so
        // it is read before any other dl call.
        for (int i = 0; i < kLibraries; ++i)
            if (!(handles[i] = ::dlopen(kFiles[i], RTLD_LAZY | RTLD_LOCAL)))
                missing(::dlerror());
    });
    return handles;
}

// Finds one function in one library, opening all the libraries first if no one has yet. It does
// not return null, so the forwarders call the result unchecked.
void* bind(Library library, const char* name)
{
    // A lookup through a handle searches that library and the ones it depends on, not the program,
    // so it finds FFmpeg's function and not the forwarder of the same name.
    void* const symbol = ::dlsym(opened()[library], name);
    // A missing function shows up only when it is first called, not when the libraries open; the
    // message then holds just its name.
    if (!symbol)
        missing(name);
    return symbol;
}

// The thread of startLibraryLoading; the program's end waits for it.
struct Loading {
    std::thread thread;
    // A std::thread destroyed while still joinable terminates the program, so the join has to
    // happen here. The thread is not joinable if it could not be started, hence the test.
    ~Loading()
    {
        if (thread.joinable())
            thread.join();
    }
};

} // namespace

// Returns once the thread is started, not once the libraries are open. An FFmpeg call made
// meanwhile waits in opened() until they are.
void startLibraryLoading()
{
    // Separate from the flag in opened(): this one limits the threads, that one the loading.
    // Without it a second call would assign over a thread that is still joinable, which terminates
    // the program.
    static std::once_flag once;
    std::call_once(once, [] {
        // Static, so that it outlives this call and its destructor runs at the program's normal
        // end.
        static Loading loading;
        // An exception leaving call_once would reach the caller and leave the flag unset. Caught
        // here, the failure counts as done, and later calls do not try again.
        try {
            loading.thread = std::thread([] { opened(); });
        } catch (const std::system_error&) {
            // No thread: the first call opens the libraries.
        }
    });
}

} // namespace Platform::Codec

// Each function binds its library's own on its first call (a static's first use is made
// once however many threads call together).
#define TARVOK2_FORWARD(library, result, name, parameters, arguments)                                   \
    extern "C" result name parameters                                                                  \
    {                                                                                                  \
        static const auto bound = reinterpret_cast<decltype(&name)>(                                   \
            Platform::Codec::bind(Platform::Codec::library, #name));                                   \
        return bound arguments;                                                                        \
    }

// One row per forwarded function: library, result type, name, parameters, and the arguments to
// pass on. The inner parentheses keep the commas of the last two from splitting the macro's
// arguments. Take av_mallocz(64): the first call runs bind(avutil, "av_mallocz"), looks the name
// up in handle 0 and stores the pointer, and the next call jumps straight through it. The library
// must be one that offers the function, which the prefix does not tell: av_codec_get_id belongs to
// avformat, and with avcodec in its place the program would end at the first call. A signature
// that differs from the included header's does not compile.
TARVOK2_FORWARD(avutil, AVBufferRef *, av_buffer_create, (uint8_t *data, size_t size, void (*free)(void *opaque, uint8_t *data), void *opaque, int flags), (data, size, free, opaque, flags))
TARVOK2_FORWARD(avutil, int, av_channel_layout_compare, (const AVChannelLayout *chl, const AVChannelLayout *chl1), (chl, chl1))
TARVOK2_FORWARD(avutil, int, av_channel_layout_copy, (AVChannelLayout *dst, const AVChannelLayout *src), (dst, src))
TARVOK2_FORWARD(avutil, void, av_channel_layout_default, (AVChannelLayout *ch_layout, int nb_channels), (ch_layout, nb_channels))
TARVOK2_FORWARD(avutil, void, av_channel_layout_uninit, (AVChannelLayout *channel_layout), (channel_layout))
TARVOK2_FORWARD(avformat, enum AVCodecID, av_codec_get_id, (const struct AVCodecTag * const *tags, unsigned int tag), (tags, tag))
TARVOK2_FORWARD(avcodec, int, av_codec_is_decoder, (const AVCodec *codec), (codec))
TARVOK2_FORWARD(avcodec, const AVCodec *, av_codec_iterate, (void **opaque), (opaque))
TARVOK2_FORWARD(avutil, AVFrame *, av_frame_alloc, (void), ())
TARVOK2_FORWARD(avutil, AVFrame *, av_frame_clone, (const AVFrame *src), (src))
TARVOK2_FORWARD(avutil, void, av_frame_free, (AVFrame **frame), (frame))
TARVOK2_FORWARD(avutil, void, av_frame_unref, (AVFrame *frame), (frame))
TARVOK2_FORWARD(avutil, int, av_image_fill_linesizes, (int linesizes[4], enum AVPixelFormat pix_fmt, int width), (linesizes, pix_fmt, width))
TARVOK2_FORWARD(avutil, int, av_image_get_linesize, (enum AVPixelFormat pix_fmt, int width, int plane), (pix_fmt, width, plane))
TARVOK2_FORWARD(avutil, int, av_log_format_line2, (void *ptr, int level, const char *fmt, va_list vl, char *line, int line_size, int *print_prefix), (ptr, level, fmt, vl, line, line_size, print_prefix))
TARVOK2_FORWARD(avutil, void, av_log_set_callback, (void (*callback)(void*, int, const char*, va_list)), (callback))
TARVOK2_FORWARD(avutil, void *, av_mallocz, (size_t size), (size))
TARVOK2_FORWARD(avcodec, int, av_new_packet, (AVPacket *pkt, int size), (pkt, size))
TARVOK2_FORWARD(avutil, int, av_opt_set_int, (void *obj, const char *name, int64_t val, int search_flags), (obj, name, val, search_flags))
TARVOK2_FORWARD(avcodec, AVPacket *, av_packet_alloc, (void), ())
TARVOK2_FORWARD(avcodec, void, av_packet_free, (AVPacket **pkt), (pkt))
TARVOK2_FORWARD(avcodec, void, av_packet_unref, (AVPacket *pkt), (pkt))
TARVOK2_FORWARD(avcodec, void, av_parser_close, (AVCodecParserContext *s), (s))
TARVOK2_FORWARD(avcodec, AVCodecParserContext *, av_parser_init, (int codec_id), (codec_id))
TARVOK2_FORWARD(avcodec, int, av_parser_parse2, (AVCodecParserContext *s, AVCodecContext *avctx, uint8_t **poutbuf, int *poutbuf_size, const uint8_t *buf, int buf_size, int64_t pts, int64_t dts, int64_t pos), (s, avctx, poutbuf, poutbuf_size, buf, buf_size, pts, dts, pos))
TARVOK2_FORWARD(avutil, const AVPixFmtDescriptor *, av_pix_fmt_desc_get, (enum AVPixelFormat pix_fmt), (pix_fmt))
TARVOK2_FORWARD(avformat, int, av_read_frame, (AVFormatContext *s, AVPacket *pkt), (s, pkt))
TARVOK2_FORWARD(avutil, int, av_strerror, (int errnum, char *errbuf, size_t errbuf_size), (errnum, errbuf, errbuf_size))
TARVOK2_FORWARD(avutil, int, av_tx_init, (AVTXContext **ctx, av_tx_fn *tx, enum AVTXType type, int inv, int len, const void *scale, uint64_t flags), (ctx, tx, type, inv, len, scale, flags))
TARVOK2_FORWARD(avutil, void, av_tx_uninit, (AVTXContext **ctx), (ctx))
TARVOK2_FORWARD(avcodec, AVCodecContext *, avcodec_alloc_context3, (const AVCodec *codec), (codec))
TARVOK2_FORWARD(avcodec, const AVCodecDescriptor *, avcodec_descriptor_get, (enum AVCodecID id), (id))
TARVOK2_FORWARD(avcodec, const AVCodec *, avcodec_find_decoder, (enum AVCodecID id), (id))
TARVOK2_FORWARD(avcodec, void, avcodec_flush_buffers, (AVCodecContext *avctx), (avctx))
TARVOK2_FORWARD(avcodec, void, avcodec_free_context, (AVCodecContext **avctx), (avctx))
TARVOK2_FORWARD(avcodec, int, avcodec_open2, (AVCodecContext *avctx, const AVCodec *codec, AVDictionary **options), (avctx, codec, options))
TARVOK2_FORWARD(avcodec, int, avcodec_receive_frame, (AVCodecContext *avctx, AVFrame *frame), (avctx, frame))
TARVOK2_FORWARD(avcodec, int, avcodec_send_packet, (AVCodecContext *avctx, const AVPacket *avpkt), (avctx, avpkt))
TARVOK2_FORWARD(avformat, void, avformat_close_input, (AVFormatContext **s), (s))
TARVOK2_FORWARD(avformat, int, avformat_find_stream_info, (AVFormatContext *ic, AVDictionary **options), (ic, options))
TARVOK2_FORWARD(avformat, const struct AVCodecTag *, avformat_get_riff_audio_tags, (void), ())
TARVOK2_FORWARD(avformat, const struct AVCodecTag *, avformat_get_riff_video_tags, (void), ())
TARVOK2_FORWARD(avformat, int, avformat_open_input, (AVFormatContext **ps, const char *url, const AVInputFormat *fmt, AVDictionary **options), (ps, url, fmt, options))
TARVOK2_FORWARD(swresample, int, swr_alloc_set_opts2, (struct SwrContext **ps, AVChannelLayout *out_ch_layout, enum AVSampleFormat out_sample_fmt, int out_sample_rate, AVChannelLayout *in_ch_layout, enum AVSampleFormat in_sample_fmt, int in_sample_rate, int log_offset, void *log_ctx), (ps, out_ch_layout, out_sample_fmt, out_sample_rate, in_ch_layout, in_sample_fmt, in_sample_rate, log_offset, log_ctx))
TARVOK2_FORWARD(swresample, int, swr_convert, (struct SwrContext *s, uint8_t **out, int out_count, const uint8_t **in , int in_count), (s, out, out_count, in, in_count))
TARVOK2_FORWARD(swresample, void, swr_free, (struct SwrContext **s), (s))
TARVOK2_FORWARD(swresample, int, swr_get_out_samples, (struct SwrContext *s, int in_samples), (s, in_samples))
TARVOK2_FORWARD(swresample, int, swr_init, (struct SwrContext *s), (s))
TARVOK2_FORWARD(swscale, struct SwsContext *, sws_alloc_context, (void), ())
TARVOK2_FORWARD(swscale, void, sws_freeContext, (struct SwsContext *swsContext), (swsContext))
TARVOK2_FORWARD(swscale, struct SwsContext *, sws_getContext, (int srcW, int srcH, enum AVPixelFormat srcFormat, int dstW, int dstH, enum AVPixelFormat dstFormat, int flags, SwsFilter *srcFilter, SwsFilter *dstFilter, const double *param), (srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags, srcFilter, dstFilter, param))
TARVOK2_FORWARD(swscale, const int *, sws_getCoefficients, (int colorspace), (colorspace))
TARVOK2_FORWARD(swscale, int, sws_getColorspaceDetails, (struct SwsContext *c, int **inv_table, int *srcRange, int **table, int *dstRange, int *brightness, int *contrast, int *saturation), (c, inv_table, srcRange, table, dstRange, brightness, contrast, saturation))
TARVOK2_FORWARD(swscale, int, sws_init_context, (struct SwsContext *sws_context, SwsFilter *srcFilter, SwsFilter *dstFilter), (sws_context, srcFilter, dstFilter))
TARVOK2_FORWARD(swscale, int, sws_scale, (struct SwsContext *c, const uint8_t *const srcSlice[], const int srcStride[], int srcSliceY, int srcSliceH, uint8_t *const dst[], const int dstStride[]), (c, srcSlice, srcStride, srcSliceY, srcSliceH, dst, dstStride))
TARVOK2_FORWARD(swscale, int, sws_scale_frame, (struct SwsContext *c, AVFrame *dst, const AVFrame *src), (c, dst, src))
TARVOK2_FORWARD(swscale, int, sws_setColorspaceDetails, (struct SwsContext *c, const int inv_table[4], int srcRange, const int table[4], int dstRange, int brightness, int contrast, int saturation), (c, inv_table, srcRange, table, dstRange, brightness, contrast, saturation))
