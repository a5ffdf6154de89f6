/*
 * Turns a WAVE format tag or a FourCC into the libavcodec decoders to try, and carries FFmpeg's
 * errors to the program's log. Both lookups go through libavformat's RIFF tag tables to a codec
 * id, and one shared helper lists the decoders for that id. An unknown tag gives an empty list,
 * not an error.
 */
#include "platform/codec/CodecLibrary.h"

#include <cctype>
#include <cstdarg>
#include <cstring>
#include <mutex>

#include "platform/os/LogHook.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace Platform::Codec {
namespace {

void onLibraryLog(void* object, int level, const char* format, va_list args)
{
    // FFmpeg's level numbers fall as severity rises, so errors and graver messages pass, while
    // warnings and chatter stop here.
    if (level > AV_LOG_ERROR)
        return;
    char line[1024];
    int prefix = 1;
    av_log_format_line2(object, level, format, args, line, sizeof(line), &prefix);
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    Platform::log(3, "FFmpeg", text);
}

// Raises each of the four bytes in its own place: 'divx' becomes 'DIVX', and digits stay as they
// are.
uint32_t upperFourcc(uint32_t code)
{
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i)
        out |= uint32_t(std::toupper(int((code >> (8 * i)) & 0xFF))) << (8 * i);
    return out;
}

std::vector<const AVCodec*> decodersFor(AVCodecID id)
{
    std::vector<const AVCodec*> list;
    if (id == AV_CODEC_ID_NONE)
        return list;
    if (const AVCodec* preferred = avcodec_find_decoder(id))
        list.push_back(preferred);
    void* state = nullptr;
    // When no preferred decoder was found, no codec passes the first two tests, so front() is not
    // reached on an empty list.
    while (const AVCodec* codec = av_codec_iterate(&state))
        if (codec->id == id && av_codec_is_decoder(codec) && codec != list.front())
            list.push_back(codec);
    return list;
}

} // namespace

void routeLibraryLog()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(onLibraryLog); });
}

std::vector<const AVCodec*> findAudioDecoders(uint32_t formatTag)
{
    const AVCodecTag* const tables[] = {avformat_get_riff_audio_tags(), nullptr};
    return decodersFor(av_codec_get_id(tables, formatTag));
}

std::vector<const AVCodec*> findVideoDecoders(uint32_t fourcc)
{
    const AVCodecTag* const tables[] = {avformat_get_riff_video_tags(), nullptr};
    AVCodecID id = av_codec_get_id(tables, fourcc);
    if (id == AV_CODEC_ID_NONE)
        id = av_codec_get_id(tables, upperFourcc(fourcc));
    return decodersFor(id);
}

void setExtradata(AVCodecContext* context, const std::vector<uint8_t>& bytes)
{
    if (bytes.empty())
        return;
    // Must come from FFmpeg's allocator, because the context frees it. The zeroed tail is there
    // for bit readers that run past the last byte.
    context->extradata = static_cast<uint8_t*>(av_mallocz(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!context->extradata)
        return;
    std::memcpy(context->extradata, bytes.data(), bytes.size());
    context->extradata_size = int(bytes.size());
}

std::string errorText(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof(text));
    return text;
}

} // namespace Platform::Codec
