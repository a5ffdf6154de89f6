/*
 * Decodes compressed audio to interleaved 16-bit PCM with FFmpeg. open() builds a State around the
 * first decoder that accepts the format. decode() cuts the input into packets, and feed() sends
 * each one to the decoder and has convertFrame() append the resulting frames to pending. decode()
 * then hands out as much of pending as the caller has room for; the remainder comes first in the
 * next call.
 */
#include "platform/codec/AudioCodec.h"

#include <algorithm>
#include <cstring>

#include "platform/codec/CodecLibrary.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace Platform {

// Owns the FFmpeg objects of one open stream. The release functions accept null, so open() can
// drop a half-built State at whatever point it fails.
struct AudioCodec::State {
    AVCodecContext* context = nullptr;
    AVCodecParserContext* parser = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwrContext* resampler = nullptr;
    AudioStreamFormat format;
    // Conversion input the resampler was set up for.
    int inFormat = -1;
    int inRate = 0;
    AVChannelLayout inLayout{};
    AVChannelLayout outLayout{};
    std::vector<uint8_t> pending; // decoded PCM not yet handed out
    // The caller's bytes with zeroed padding after them: FFmpeg's parsers and decoders may
    // read (and copy) up to 64 bytes past the end they are given.
    std::vector<uint8_t> paddedInput;
    bool drained = false;

    ~State()
    {
        swr_free(&resampler);
        av_parser_close(parser);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&context);
        av_channel_layout_uninit(&inLayout);
        av_channel_layout_uninit(&outLayout);
    }

    // Tries one decoder. context is set only on success, so after a failure open() can go on to
    // the next candidate.
    bool openWith(const AVCodec* codec)
    {
        AVCodecContext* c = avcodec_alloc_context3(codec);
        if (!c)
            return false;
        c->codec_tag = format.formatTag;
        c->sample_rate = int(format.sampleRate);
        av_channel_layout_default(&c->ch_layout, format.channels);
        c->block_align = format.blockAlign;
        c->bits_per_coded_sample = format.bitsPerSample;
        // Widened before the multiplication so that a large byte rate cannot overflow: 16000 bytes
        // per second give 128000 bits.
        c->bit_rate = int64_t(format.averageBytesPerSecond) * 8;
        c->thread_count = 1; // decoding stays on the guarded calling thread
        Codec::setExtradata(c, format.extra);
        if (avcodec_open2(c, codec, nullptr) < 0) {
            avcodec_free_context(&c);
            return false;
        }
        context = c;
        return true;
    }

    // Frames can change format within a stream, so the present frame is compared with the one the
    // resampler was made for, and a mismatch builds a new resampler. Output stays 16-bit at the
    // stream's declared rate and channel count.
    int setupResampler()
    {
        const AVChannelLayout& layout = frame->ch_layout;
        if (resampler && frame->format == inFormat && frame->sample_rate == inRate &&
            av_channel_layout_compare(&layout, &inLayout) == 0)
            return 0;
        swr_free(&resampler);
        av_channel_layout_uninit(&inLayout);
        int error = av_channel_layout_copy(&inLayout, &layout);
        if (error < 0)
            return error;
        // A layout that gives only a channel count is replaced by the default for that count, so
        // two unnamed channels are taken as stereo.
        if (inLayout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&inLayout, inLayout.nb_channels);
        error = swr_alloc_set_opts2(&resampler, &outLayout, AV_SAMPLE_FMT_S16, int(format.sampleRate), &inLayout,
            AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
        if (error < 0 || (error = swr_init(resampler)) < 0)
            return error;
        inFormat = frame->format;
        inRate = frame->sample_rate;
        return 0;
    }

    int convertFrame()
    {
        int error = setupResampler();
        if (error < 0)
            return error;
        // This is an upper bound, so pending grows to it and is then cut to what was really
        // written. In stereo, a bound of 1200 samples adds 4800 bytes; if 1152 come out, 4608
        // remain. On failure pending returns to its former size.
        const int outFrames = swr_get_out_samples(resampler, frame->nb_samples);
        const size_t frameBytes = size_t(format.channels) * 2;
        const size_t start = pending.size();
        pending.resize(start + size_t(std::max(outFrames, 0)) * frameBytes);
        uint8_t* target = pending.data() + start;
        int converted = swr_convert(resampler, &target, outFrames, const_cast<const uint8_t**>(frame->extended_data),
            frame->nb_samples);
        if (converted < 0) {
            pending.resize(start);
            return converted;
        }
        pending.resize(start + size_t(converted) * frameBytes);
        return 0;
    }

    // Sends one packet (null = end of stream) and converts every frame it releases.
    int feed(AVPacket* input)
    {
        int error = avcodec_send_packet(context, input);
        // Neither code counts as a failure: the loop below still collects the frames that are
        // ready.
        if (error < 0 && error != AVERROR(EAGAIN) && error != AVERROR_EOF)
            return error;
        for (;;) {
            int received = avcodec_receive_frame(context, frame);
            if (received == AVERROR(EAGAIN))
                return 0;
            if (received == AVERROR_EOF) {
                // Keeps decode() from sending the end of the stream a second time.
                drained = true;
                return 0;
            }
            if (received < 0)
                return received;
            received = convertFrame();
            // Released before the result is tested, so a failed conversion does not keep the
            // frame's buffers.
            av_frame_unref(frame);
            if (received < 0)
                return received;
        }
    }

    // The packet only borrows the bytes, which must have readable padding behind them. The pointer
    // is cleared afterwards because the caller's buffer may be resized before the next packet.
    int feedBytes(const uint8_t* data, size_t size)
    {
        packet->data = const_cast<uint8_t*>(data);
        packet->size = int(size);
        int error = feed(packet);
        packet->data = nullptr;
        packet->size = 0;
        return error;
    }
};

AudioCodec::AudioCodec() = default;
AudioCodec::~AudioCodec() = default;

bool AudioCodec::isOpen() const { return state && state->context; }

std::string AudioCodec::decoderName() const { return isOpen() ? state->context->codec->name : ""; }

bool AudioCodec::open(const AudioStreamFormat& format)
{
    Codec::routeLibraryLog();
    // The old stream goes first, so a failed open() leaves the codec closed.
    state.reset();
    if (format.channels == 0 || format.sampleRate == 0)
        return false;
    auto candidate = std::make_unique<State>();
    candidate->format = format;
    candidate->packet = av_packet_alloc();
    candidate->frame = av_frame_alloc();
    if (!candidate->packet || !candidate->frame)
        return false;
    av_channel_layout_default(&candidate->outLayout, format.channels);
    for (const AVCodec* codec : Codec::findAudioDecoders(format.formatTag))
        if (candidate->openWith(codec))
            break;
    if (!candidate->context)
        return false;
    // Null for a codec that has no parser; decode() then cuts the input by block size.
    candidate->parser = av_parser_init(candidate->context->codec_id);
    state = std::move(candidate);
    return true;
}

AudioCodec::Result AudioCodec::decode(const uint8_t* data, size_t size, bool endOfStream, uint8_t* out,
    size_t capacity, bool wholePacket)
{
    Result result;
    if (!isOpen())
        return result;
    State& s = *state;
    // An alignment of 0 or 1 says nothing about packet limits; block 0 means that all remaining
    // bytes go in as one packet.
    const size_t block = s.format.blockAlign > 1 ? s.format.blockAlign : 0;
    if (size > 0) {
        s.paddedInput.resize(size + AV_INPUT_BUFFER_PADDING_SIZE);
        std::memcpy(s.paddedInput.data(), data, size);
        std::memset(s.paddedInput.data() + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
        data = s.paddedInput.data();
    }
    // Input is taken only while the decoded output still fits.
    while (result.error == 0 && s.pending.size() < capacity && result.consumed < size) {
        const uint8_t* in = data + result.consumed;
        size_t left = size - result.consumed;
        if (wholePacket) {
            // Counted as consumed even if decoding fails, so the caller does not offer the same
            // packet again.
            result.consumed = size;
            result.error = s.feedBytes(in, left);
        } else if (s.parser) {
            uint8_t* packetData = nullptr;
            int packetSize = 0;
            // The length is an int, so a call gets at most 1 << 20 bytes and the loop brings the
            // rest. The parser may take bytes without releasing a packet; it keeps them for later.
            // If it neither takes bytes nor yields a packet, the loop has to end or it would spin.
            int used = av_parser_parse2(s.parser, s.context, &packetData, &packetSize, in, int(std::min<size_t>(left, 1 << 20)),
                AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
            if (used < 0) {
                result.error = used;
                break;
            }
            result.consumed += size_t(used);
            if (packetSize > 0)
                result.error = s.feedBytes(packetData, size_t(packetSize));
            else if (used == 0)
                break;
        } else {
            // One block per round, so the room in pending is checked between blocks. With blocks
            // of 1024 and 2500 bytes left, two rounds take 2048 if room remains, and 452 stay
            // unconsumed for the caller to offer again with more data.
            size_t take = block ? (left / block) * block : left;
            if (block && take > block)
                take = block;
            if (take == 0)
                break; // a partial block waits for the rest
            result.consumed += take;
            result.error = s.feedBytes(in, take);
        }
    }
    // With pending already at capacity, the end waits for a later call that passes endOfStream
    // again.
    if (endOfStream && result.error == 0 && !s.drained && s.pending.size() < capacity) {
        if (s.parser && !wholePacket) {
            uint8_t* packetData = nullptr;
            int packetSize = 0;
            // Empty input makes the parser give up the packet it was still collecting. That must
            // reach the decoder before the null packet, after which it accepts no more data.
            av_parser_parse2(s.parser, s.context, &packetData, &packetSize, nullptr, 0, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
            if (packetSize > 0)
                result.error = s.feedBytes(packetData, size_t(packetSize));
        }
        if (result.error == 0)
            result.error = s.feed(nullptr);
    }
    // With 4608 bytes pending and room for 4096, 512 move to the front for the next call. Bytes
    // decoded before an error are still delivered along with it.
    result.produced = std::min(capacity, s.pending.size());
    if (result.produced > 0) {
        std::memcpy(out, s.pending.data(), result.produced);
        s.pending.erase(s.pending.begin(), s.pending.begin() + ptrdiff_t(result.produced));
    }
    return result;
}

} // namespace Platform
