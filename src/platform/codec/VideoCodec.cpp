#include "platform/codec/VideoCodec.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

#include "platform/codec/CodecLibrary.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace Platform {
namespace {

constexpr uint32_t fourcc(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

struct OutputFormat {
    uint32_t compression;
    uint16_t bitCount;
    AVPixelFormat pixelFormat;
    bool bottomUp;
};

constexpr OutputFormat kOutputFormats[] = {
    {0, 24, AV_PIX_FMT_BGR24, true},
    {0, 32, AV_PIX_FMT_BGRA, true},
    {fourcc('Y', 'U', 'Y', '2'), 16, AV_PIX_FMT_YUYV422, false},
    {fourcc('U', 'Y', 'V', 'Y'), 16, AV_PIX_FMT_UYVY422, false},
};

constexpr int kScalerThreads = 4;
// The converter's quick paths for YUV pictures turn whole blocks of pixels. They check only
// that a row's pitch holds the width rounded up to 8 pixels and then write blocks of 16, so
// that a row spills up to 15 pixels into the next one; where the pitch holds less they leave
// the row's last pixels unwritten. With the rows shared among the converter's threads, the
// last row of one thread's share spills over the first row of the next share, which that
// thread may already have written. The converter is given rows holding the width rounded up
// to this many pixels, which leaves every block room within its own row.
constexpr int kConverterBlock = 32;
// Each frame thread holds a picture back, so more of them only add delay once the cores
// are busy.
constexpr unsigned kMostFrameThreads = 8;

// Frame threads pay for decoders whose pictures refer to others: a picture waits for its
// references only as far as it needs them, and the threads overlap the rest. A stream of
// pictures each complete in itself gains nothing there that reading ahead would not.
int frameThreadsFor(const AVCodec& codec, int wanted)
{
    if (wanted == 1 || !(codec.capabilities & AV_CODEC_CAP_FRAME_THREADS))
        return 1;
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(codec.id);
    if (!descriptor || (descriptor->props & AV_CODEC_PROP_INTRA_ONLY))
        return 1;
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, kMostFrameThreads));
}

const OutputFormat* findOutput(uint32_t compression, uint16_t bitCount)
{
    for (const OutputFormat& row : kOutputFormats)
        if (row.compression == compression && row.bitCount == bitCount)
            return &row;
    return nullptr;
}

} // namespace

struct VideoCodec::State {
    AVCodecContext* context = nullptr;
    AVPacket* packet = nullptr;
    std::deque<AVFrame*> waiting;
    AVFrame* current = nullptr;
    SwsContext* scaler = nullptr;
    AVPixelFormat scalerFrom = AV_PIX_FMT_NONE, scalerTo = AV_PIX_FMT_NONE;
    int scalerSize[4] = {}; // source and output width and height
    const OutputFormat* output = nullptr;
    bool drained = false;
    std::vector<uint8_t> rows; // the converter's own rows, where the caller's leave its blocks no room

    ~State()
    {
        clearPictures();
        av_frame_free(&current);
        sws_freeContext(scaler);
        av_packet_free(&packet);
        avcodec_free_context(&context);
    }

    // A converter for pictures like this one into the output format and size, made again
    // only when one of them changes. Its rows are shared among a few threads: a 1080p frame
    // converted on one core takes about as long as decoding it.
    // The picture's width may be taken as one column more (see writePicture).
    bool prepareScaler(const AVFrame& frame, int width, int height)
    {
        const AVPixelFormat from = AVPixelFormat(frame.format);
        if (scaler && scalerFrom == from && scalerTo == output->pixelFormat && scalerSize[0] == width
            && scalerSize[1] == frame.height && scalerSize[2] == width && scalerSize[3] == height)
            return true;
        sws_freeContext(scaler);
        scaler = sws_alloc_context();
        if (!scaler)
            return false;
        const bool set = av_opt_set_int(scaler, "srcw", width, 0) >= 0
            && av_opt_set_int(scaler, "srch", frame.height, 0) >= 0
            && av_opt_set_int(scaler, "src_format", from, 0) >= 0 && av_opt_set_int(scaler, "dstw", width, 0) >= 0
            && av_opt_set_int(scaler, "dsth", height, 0) >= 0
            && av_opt_set_int(scaler, "dst_format", output->pixelFormat, 0) >= 0
            && av_opt_set_int(scaler, "sws_flags", SWS_BICUBIC, 0) >= 0
            && av_opt_set_int(scaler, "threads", kScalerThreads, 0) >= 0;
        if (!set || sws_init_context(scaler, nullptr, nullptr) < 0) {
            sws_freeContext(scaler);
            scaler = nullptr;
            return false;
        }
        // A YUV picture turned into RGB here is converted with the matrix it was coded with
        // (the converter's own default is BT.601 for any picture); YUV stays as it is.
        const AVPixFmtDescriptor* layout = av_pix_fmt_desc_get(from);
        int* inverse = nullptr;
        int* table = nullptr;
        int sourceRange = 0, targetRange = 0, brightness = 0, contrast = 0, saturation = 0;
        if (output->bottomUp && layout && !(layout->flags & AV_PIX_FMT_FLAG_RGB)
            && sws_getColorspaceDetails(scaler, &inverse, &sourceRange, &table, &targetRange, &brightness, &contrast,
                   &saturation) >= 0)
            sws_setColorspaceDetails(scaler, sws_getCoefficients(frame.colorspace), sourceRange, table, targetRange,
                brightness, contrast, saturation);
        scalerFrom = from;
        scalerTo = output->pixelFormat;
        scalerSize[0] = width, scalerSize[1] = frame.height, scalerSize[2] = width, scalerSize[3] = height;
        return true;
    }

    // Whether every plane of the picture holds one more column than its width (the padding
    // a decoder keeps beside its rows), so that it may be read one column wider.
    static bool hasSpareColumn(const AVFrame& frame)
    {
        int lines[4] = {};
        if (av_image_fill_linesizes(lines, AVPixelFormat(frame.format), frame.width + 1) < 0)
            return false;
        for (int i = 0; i < 4; ++i)
            if (frame.data[i] && lines[i] > frame.linesize[i])
                return false;
        return true;
    }

    void clearPictures()
    {
        for (AVFrame* frame : waiting)
            av_frame_free(&frame);
        waiting.clear();
    }

    // Opens the decoder; its frame threads, if any, are recorded in threads. A decoder
    // whose threads could not all be recorded is opened again on the calling thread.
    bool openWith(const AVCodec* codec, const VideoStreamFormat& format, FaultContext& threads)
    {
        const int count = frameThreadsFor(*codec, format.threads);
        AVCodecContext* c = avcodec_alloc_context3(codec);
        if (!c)
            return false;
        c->codec_tag = format.compression;
        c->width = format.width;
        c->height = format.height < 0 ? -format.height : format.height;
        c->bits_per_coded_sample = format.bitCount;
        c->thread_count = count;
        c->thread_type = count > 1 ? FF_THREAD_FRAME : 0;
        std::vector<uint8_t> extra = format.extra;
        // Uncompressed RGB with a positive height is stored bottom-up; the raw decoder
        // learns that from this marker.
        if (format.compression == 0 && format.height > 0) {
            static const char kBottomUp[] = "BottomUp";
            extra.insert(extra.end(), kBottomUp, kBottomUp + sizeof(kBottomUp));
        }
        Codec::setExtradata(c, extra);
        if (count > 1)
            threads.beginAdopting();
        const int opened = avcodec_open2(c, codec, nullptr);
        const bool recorded = count == 1 || threads.endAdopting("video decoder");
        if (opened < 0 || !recorded) {
            avcodec_free_context(&c);
            threads.forget();
            if (opened < 0)
                return false;
            VideoStreamFormat alone = format;
            alone.threads = 1;
            return openWith(codec, alone, threads);
        }
        context = c;
        return true;
    }

    int receiveAll()
    {
        for (;;) {
            AVFrame* frame = av_frame_alloc();
            if (!frame)
                return AVERROR(ENOMEM);
            int error = avcodec_receive_frame(context, frame);
            if (error < 0) {
                av_frame_free(&frame);
                if (error == AVERROR_EOF) {
                    drained = true;
                    return 0;
                }
                return error == AVERROR(EAGAIN) ? 0 : error;
            }
            waiting.push_back(frame);
        }
    }
};

VideoCodec::VideoCodec() : threadGuard(std::make_unique<FaultContext>()) {}

VideoCodec::~VideoCodec()
{
    if (!state)
        return;
    Fault fault;
    if (!threadGuard->run([&] { close(); }, fault)) {
        // Its threads may hold its locks and memory: the decoder and the record of its
        // threads are left as they are.
        (void)state.release();
        (void)threadGuard.release();
    }
}

void VideoCodec::close()
{
    state.reset();
    // The decoder's threads have ended with it.
    threadGuard->forget();
}

bool VideoCodec::isOpen() const { return state && state->context; }

std::string VideoCodec::decoderName() const { return isOpen() ? state->context->codec->name : ""; }

size_t VideoCodec::decoderThreads() const { return threadGuard->threadCount(); }

bool VideoCodec::open(const VideoStreamFormat& format)
{
    Codec::routeLibraryLog();
    close();
    if (format.width <= 0 || format.height == 0)
        return false;
    auto candidate = std::make_unique<State>();
    candidate->packet = av_packet_alloc();
    if (!candidate->packet)
        return false;
    for (const AVCodec* codec : Codec::findVideoDecoders(format.compression))
        if (candidate->openWith(codec, format, *threadGuard))
            break;
    if (!candidate->context)
        return false;
    state = std::move(candidate);
    return true;
}

bool VideoCodec::isOutputSupported(uint32_t compression, uint16_t bitCount)
{
    return findOutput(compression, bitCount) != nullptr;
}

bool VideoCodec::setOutput(uint32_t compression, uint16_t bitCount)
{
    const OutputFormat* output = findOutput(compression, bitCount);
    if (!isOpen() || !output)
        return false;
    // A decoder that makes RGB pictures (known at its opening for HuffYUV, Ut Video and the
    // raw ones) takes no YUV output, as such a codec's own driver takes none: its pictures
    // would lose half their colour resolution on the way.
    const AVPixFmtDescriptor* native = av_pix_fmt_desc_get(state->context->pix_fmt);
    if (!output->bottomUp && native && (native->flags & AV_PIX_FMT_FLAG_RGB))
        return false;
    // Nor does a picture of odd width: the last pixel of a row would share its pair's
    // colour with a pixel that is not there, so that the converter mixes the two or leaves
    // that pair unwritten. Such pictures come out in RGB.
    if (!output->bottomUp && (state->context->width & 1))
        return false;
    state->output = output;
    return true;
}

int VideoCodec::send(const uint8_t* data, size_t size, bool keyFrame, bool endOfStream)
{
    if (!isOpen())
        return AVERROR(EINVAL);
    State& s = *state;
    AVPacket* packet = nullptr;
    if (!endOfStream || (data && size > 0)) {
        packet = s.packet;
        // The decoder may keep a reference, so the bytes are copied into a padded packet.
        av_packet_unref(packet);
        int error = av_new_packet(packet, int(size));
        if (error < 0)
            return error;
        if (size > 0)
            std::memcpy(packet->data, data, size);
        if (keyFrame)
            packet->flags |= AV_PKT_FLAG_KEY;
    }
    for (;;) {
        int error = avcodec_send_packet(s.context, packet);
        if (error == AVERROR(EAGAIN)) {
            // The decoder wants its pictures taken first.
            size_t before = s.waiting.size();
            if ((error = s.receiveAll()) < 0)
                return error;
            if (s.waiting.size() == before)
                return AVERROR_BUG;
            continue;
        }
        if (error < 0 && error != AVERROR_EOF)
            return error;
        break;
    }
    if (packet)
        av_packet_unref(packet);
    int error = s.receiveAll();
    if (endOfStream && error == 0 && packet) {
        // A last packet with data, then the drain itself.
        return send(nullptr, 0, false, true);
    }
    return error;
}

size_t VideoCodec::picturesWaiting() const { return isOpen() ? state->waiting.size() : 0; }

bool VideoCodec::isDrained() const { return isOpen() && state->drained; }

bool VideoCodec::takePicture()
{
    if (!isOpen() || state->waiting.empty())
        return false;
    av_frame_free(&state->current);
    state->current = state->waiting.front();
    state->waiting.pop_front();
    return true;
}

void VideoCodec::reset()
{
    if (!isOpen())
        return;
    state->clearPictures();
    av_frame_free(&state->current);
    avcodec_flush_buffers(state->context);
    state->drained = false;
}

bool VideoCodec::pictureSize(int& width, int& height) const
{
    if (!isOpen() || !state->current)
        return false;
    width = state->current->width;
    height = state->current->height;
    return true;
}

std::string VideoCodec::codedMatrix() const
{
    if (!isOpen() || !state->current)
        return {};
    const AVPixFmtDescriptor* layout = av_pix_fmt_desc_get(AVPixelFormat(state->current->format));
    if (!layout || (layout->flags & AV_PIX_FMT_FLAG_RGB))
        return {};
    switch (state->current->colorspace) {
    case AVCOL_SPC_BT709: return "BT.709";
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
    case AVCOL_SPC_FCC: return "BT.601";
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: return "BT.2020";
    default: break;
    }
    // JPEG pictures are BT.601 by their own definition, whatever their size.
    switch (state->context->codec_id) {
    case AV_CODEC_ID_MJPEG:
    case AV_CODEC_ID_MJPEGB:
    case AV_CODEC_ID_LJPEG:
    case AV_CODEC_ID_JPEGLS:
    case AV_CODEC_ID_AMV: return "BT.601";
    default: return {};
    }
}

bool VideoCodec::writePicture(uint8_t* out, int width, int height, size_t rowBytes, size_t bytes)
{
    if (!isOpen() || !state->current || !state->output || !out)
        return false;
    State& s = *state;
    const AVFrame* frame = s.current;
    // The decoder's picture is written only at the size the buffer was made for: a stream
    // whose pictures are larger than its header says (the decoder follows the pictures,
    // not the header) would otherwise run past the end of the buffer. The converter also
    // stores whole vectors, so the memory must reach kWriteSlack bytes past the last row.
    if (width <= 0 || height <= 0 || frame->width != width || frame->height != height)
        return false;
    const int row = av_image_get_linesize(s.output->pixelFormat, width, 0);
    if (row <= 0 || rowBytes < size_t(row) || rowBytes > size_t(INT_MAX)
        || uint64_t(height) * rowBytes + kWriteSlack > bytes)
        return false;
    // The converter also turns pixels in pairs and leaves the last pixel of a row of odd width
    // unwritten. Such a picture is converted one column wider (reading the column of padding
    // beside the decoder's rows), and its rows are copied out without that column.
    const bool wider = (width & 1) && State::hasSpareColumn(*frame);
    const int columns = wider ? width + 1 : width;
    const int roomy = av_image_get_linesize(s.output->pixelFormat,
        (columns + kConverterBlock - 1) / kConverterBlock * kConverterBlock, 0);
    if (roomy <= 0 || !s.prepareScaler(*frame, columns, height))
        return false;
    // The converter writes into the caller's memory only where its rows leave the blocks room;
    // else into rows of our own, copied out afterwards.
    const bool own = wider || rowBytes < size_t(roomy);
    uint8_t* target = out;
    size_t targetRow = rowBytes, targetBytes = bytes;
    if (own) {
        targetRow = size_t(roomy);
        s.rows.resize(targetRow * size_t(height) + kWriteSlack);
        target = s.rows.data();
        targetBytes = s.rows.size();
    }
    // The memory as the converter's output picture (a reference that frees nothing).
    AVFrame* picture = av_frame_alloc();
    AVFrame* source = av_frame_clone(frame);
    if (!picture || !source) {
        av_frame_free(&picture);
        av_frame_free(&source);
        return false;
    }
    source->width = columns;
    picture->buf[0] = av_buffer_create(target, targetBytes, [](void*, uint8_t*) {}, nullptr, 0);
    picture->format = s.output->pixelFormat;
    picture->width = columns;
    picture->height = height;
    picture->data[0] = target;
    picture->linesize[0] = int(targetRow);
    if (s.output->bottomUp && !own) {
        // Bottom-up rows: start at the last row and walk upwards.
        picture->data[0] = out + size_t(height - 1) * rowBytes;
        picture->linesize[0] = -int(rowBytes);
    }
    const bool written = picture->buf[0] && sws_scale_frame(s.scaler, picture, source) >= 0;
    av_frame_free(&picture);
    av_frame_free(&source);
    if (written && own)
        for (int y = 0; y < height; ++y)
            std::memcpy(out + size_t(s.output->bottomUp ? height - 1 - y : y) * rowBytes,
                s.rows.data() + size_t(y) * targetRow, size_t(row));
    return written;
}

} // namespace Platform
