/*
 * Opens a decompressor for a stream's format record, settles on one output format and then passes
 * frame requests on to it. A successful open has to come first: until then decoder is null, so
 * decoding returns false, getFrame returns null and the frame size is 0.
 */
#include "plugin/AviVideoCodec.h"

#include <cstring>

#include "media/PixelFormat.h"
#include "media/VideoDecompressor.h"
#include "media/VideoPacketSource.h"

namespace Plugin {

AviVideoCodec::AviVideoCodec(const std::string& format) : format(format) {}

AviVideoCodec::~AviVideoCodec() = default;

bool AviVideoCodec::open(uint32_t handler)
{
    // A BITMAPINFOHEADER takes 40 bytes; the check also keeps the four-byte write at offset 16
    // inside the copy.
    if (format.size() < 40)
        return false;
    // The handler code first (written into biCompression), then the stream's own code.
    std::string byHandler = format;
    std::memcpy(byHandler.data() + 16, &handler, 4);
    for (const std::string* record : {static_cast<const std::string*>(&byHandler), &format}) {
        decoder = std::make_unique<Media::VideoDecompressor>(record->data(), uint32_t(record->size()));
        if (decoder->open())
            break;
        // A decoder that failed to open must not survive the loop, as the null test below is what
        // tells that both records failed.
        decoder.reset();
    }
    if (!decoder)
        return false;
    struct Output {
        uint32_t compression;
        uint16_t bits;
    };
    // The first output that begin accepts wins. Compression 0 is BI_RGB, told apart by its bit
    // count.
    for (const Output output : {Output{Media::PixelFormat::kFourCCYUY2, 16}, Output{0, 32}, Output{0, 24}}) {
        if (decoder->begin(output.compression, output.bits)) {
            compression = output.compression;
            bitCount = output.bits;
            width = decoder->getOutputFormat().width;
            height = decoder->getOutputFormat().height;
            return true;
        }
    }
    // Without an agreed output the decoder is dropped, so later decode calls return false instead
    // of reaching it.
    decoder.reset();
    return false;
}

bool AviVideoCodec::decodeFrame(int32_t frame, Media::VideoPacketSource& packets)
{
    return decoder && decoder->decodeFrame(frame, packets);
}

bool AviVideoCodec::decodeFrameInto(int32_t frame, Media::VideoPacketSource& packets, uint8_t* target, size_t pitch,
    size_t bytes)
{
    return decoder && decoder->decodeFrameInto(frame, packets, target, pitch, bytes);
}

size_t AviVideoCodec::writeSlack() { return Media::VideoDecompressor::writeSlack(); }

std::string AviVideoCodec::codedMatrix() const { return decoder ? decoder->codedMatrix() : std::string(); }

const uint8_t* AviVideoCodec::getFrame() const { return decoder ? decoder->getFrame() : nullptr; }

uint32_t AviVideoCodec::getFrameBytes() const { return decoder ? decoder->getOutputFormat().sizeImage : 0; }

} // namespace Plugin
