/*
 * Opens AVI files and hands out their pictures one frame at a time and their sound in one-second
 * blocks. The reader creates an AviFileInput, whose parse reads the stream headers and builds a
 * video and an audio index from OpenDML indexes, the idx1 chunk or a walk through the movi data.
 * After that finishOpen decides which streams can really be read, picks the decoder and fills in
 * info. Later reads go through those indexes, and the codec fetches its packets by calling back
 * into readPacket. Both steps must succeed, in that order, before anything is read.
 */
#include "plugin/AviFileReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <mutex>
#include <set>
#include <vector>

#include "media/LittleEndian.h"
#include "media/PixelFormat.h"
#include "media/VideoPacketSource.h"
#include "media/YUVformat.h"
#include "plugin/AudioStreamInput.h"
#include "plugin/AviVideoCodec.h"
#include "plugin/ReadBuffers.h"
#include "plugin/RiffFile.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/Text.h"

namespace Plugin {

namespace {

using Media::LittleEndian::read16;
using Media::LittleEndian::read32;

constexpr const char* kOpenPlace = "Plugin::AviFileInput::FileParse::open";
// Format records of this size or more are not loaded; their stream is skipped with a log line.
constexpr uint64_t kMaxFormatBytes = 65536;
constexpr size_t kStreamHeaderBytes = 56;
constexpr uint32_t kKeyFrameFlag = 0x10;

uint64_t read64(const uint8_t* p) { return uint64_t(read32(p)) | uint64_t(read32(p + 4)) << 32; }

// Works on the four bytes one by one and changes only ASCII letters, so "divx" becomes "DIVX"
// while digits, spaces and zero bytes stay.
uint32_t upper(uint32_t code)
{
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i) {
        uint8_t c = uint8_t(code >> (8 * i));
        if (c >= 'a' && c <= 'z')
            c = uint8_t(c - 'a' + 'A');
        out |= uint32_t(c) << (8 * i);
    }
    return out;
}

// "DIB " and its variant 0, "D", "I", "B" both mean uncompressed RGB.
uint32_t normalFourCC(uint32_t code)
{
    const uint32_t u = upper(code);
    if (u == makeChunkId("DIB ") || u == (makeChunkId("DIB ") << 8))
        return 0;
    return u;
}

// Compares without regard to case, and treats 0 and the "DIB " spellings as one code.
bool sameFourCC(uint32_t a, uint32_t b) { return normalFourCC(a) == normalFourCC(b); }

// The two characters of a stream id against the first two of a chunk code.
bool streamOf(uint32_t code, uint16_t id) { return uint16_t(code) == id; }
// Codes are read little-endian, so the characters come low byte first: in "00dc" the low half is
// the stream id "00" and the high half the type "dc".
uint16_t typeOf(uint32_t code) { return uint16_t(code >> 16); }
constexpr uint16_t kTypeDb = uint16_t('d' | 'b' << 8);
constexpr uint16_t kTypeDc = uint16_t('d' | 'c' << 8);
constexpr uint16_t kTypeWb = uint16_t('w' | 'b' << 8);
// No pair of digits gives this value, so it cannot be mistaken for a stream id that parse hands
// out.
constexpr uint16_t kNoStream = 0xFFFF;

} // namespace

// An open AVI file. Its decoding state (the decompressor, the audio stream) is used only
// under the process-wide read buffers' mutexes.
class AviFileInput final : public InputFile, public Media::VideoPacketSource {
public:
    // One frame of the video stream. Size 0 means that nothing new is stored and the picture
    // before it still holds.
    struct VideoEntry {
        uint64_t position = 0;
        uint32_t size = 0;
        bool notKeyFrame = false;
    };

    std::shared_ptr<Media::ImageBuffer> readVideo(int32_t frame) override;
    std::shared_ptr<Media::AudioBlockBuffer> readAudio(int32_t block) override;

    int32_t getFrameCount() const override { return info.frameCount; }
    // Walks back to the nearest frame that can be decoded on its own. With key frames at 0 and 5,
    // frame 7 gives 5. Frame 0 counts as a key frame whatever its entry says, and a negative frame
    // gives 0. The frame must lie below the frame count, as it is not checked here.
    int32_t getKeyFrame(int32_t frame) const override
    {
        while (frame > 0 && videoIndex[size_t(frame)].notKeyFrame)
            --frame;
        return std::max(frame, 0);
    }
    // The codec's way to the stored bytes, used while readVideo holds the video buffer's mutex. It
    // must therefore not take that mutex itself. An empty entry succeeds without touching the
    // source.
    bool readPacket(int32_t frame, System::DataBuffer& bytes, bool& keyFrame) override
    {
        if (frame < 0 || frame >= info.frameCount)
            return false;
        const VideoEntry& entry = videoIndex[size_t(frame)];
        keyFrame = !entry.notKeyFrame;
        try {
            bytes.allocMemory(entry.size);
            if (entry.size)
                videoSource->read(entry.position, bytes.data(), entry.size);
        } catch (const std::exception&) {
            return false; // the decompressor forgets its position; the read fails
        }
        return true;
    }

    // track: which of the file's audio streams is read (0 the first); a track the file
    // does not have refuses the open.
    bool parse(ByteSource& source, int32_t track);
    // name: the file, named in what the log says of it (empty for bytes in memory).
    bool finishOpen(const std::shared_ptr<ByteSource>& source, const std::u16string& name);

private:
    struct Parse;
    void readStreamHeader(Parse& p, RiffFile::Chunk& strl, uint16_t streamId);
    void readSuperIndex(Parse& p, RiffFile::Chunk& strl, uint64_t& expected);
    void readStandardIndexes(Parse& p);
    void readIdx1(Parse& p, RiffFile::Chunk& idx1);
    void scanMovi(Parse& p);
    void addVideo(uint64_t position, uint32_t size, bool notKeyFrame, uint64_t fileSize);
    void addAudio(uint64_t position, uint32_t size, uint64_t fileSize);
    std::shared_ptr<Media::ImageBuffer> readRawFrame(int32_t frame, Cache::VideoStagingBuffer& buffer);

    // Sound and picture each get their own source, because their reads are guarded by different
    // mutexes and may run at the same time.
    std::shared_ptr<ByteSource> videoSource;
    std::shared_ptr<ByteSource> audioSource;
    // The position in this vector is the frame number, so entries must be added in stream order
    // and never left out.
    std::vector<VideoEntry> videoIndex;
    std::vector<AudioStreamInput::Chunk> audioIndex;
    // Sum of the sizes in audioIndex; it becomes the "before" value of the next piece.
    uint64_t audioTotal = 0;

    std::string videoFormat;
    std::string audioFormat;
    // Set by parse when a usable stream header is found, and taken back by finishOpen when the
    // stream turns out to be unreadable.
    bool hasVideo = false;
    bool hasAudio = false;
    // The code that selects the decoder; 0 stands for uncompressed RGB.
    uint32_t handler = 0;
    uint16_t bitCount = 0;
    bool topDown = false;
    std::unique_ptr<AviVideoCodec> codec;
    AudioStreamInput audio;
    uint32_t audioBlockAlign = 0;
    uint32_t audioRate = 0;
    uint32_t audioScale = 0;
    uint32_t audioLength = 0;
    bool audioFramed = false; // one coded frame of dwScale / dwRate seconds per chunk
    int32_t audioStreams = 0; // readable audio streams in the file: its tracks
};

// What is needed only while the headers and indexes are read; it is gone when parse returns.
struct AviFileInput::Parse {
    explicit Parse(ByteSource& source) : riff(source) {}
    RiffFile riff;
    RiffFile::Chunk file;
    RiffFile::Chunk hdrl;
    RiffFile::Chunk movi;
    bool openDml = false;
    uint16_t videoId = kNoStream;
    uint16_t audioId = kNoStream;
    int32_t track = 0; // the audio stream wanted, counted among the readable ones
    // File offsets of the standard index chunks, collected from the described streams. If this
    // stays empty, the file is read through idx1 or by walking the movi data.
    std::vector<uint64_t> indexOffsets;
    // Entry counts estimated from the super index; they only size the reservations, so a wrong
    // value does not change what is read.
    uint64_t expectedVideo = 0;
    uint64_t expectedAudio = 0;
};

void AviFileInput::addVideo(uint64_t position, uint32_t size, bool notKeyFrame, uint64_t fileSize)
{
    // A stray entry outside the file reads as an empty frame (the picture before it).
    if (position > fileSize || size > fileSize - position)
        size = 0;
    // Stored even when the size was set to 0, since a missing entry would shift the number of each
    // later frame.
    videoIndex.push_back({position, size, notKeyFrame});
}

void AviFileInput::addAudio(uint64_t position, uint32_t size, uint64_t fileSize)
{
    // Unlike a video entry, a stray audio piece is left out altogether. Comparing against fileSize
    // - position, after position itself is checked, avoids a sum that could wrap.
    if (position > fileSize || size > fileSize - position)
        return;
    // Pieces of 100 and 50 bytes get "before" values 0 and 100 and leave a total of 150. The
    // values never fall, which the binary search in AudioStreamInput::readBlock depends on.
    audioIndex.push_back({audioTotal, position, size});
    audioTotal += size;
}

// Throws when the file's basic structure is missing, and returns false when the wanted track does
// not exist or no stream is usable. The stream headers must be read before the indexes, because
// the ids found there decide which index entries are kept.
bool AviFileInput::parse(ByteSource& source, int32_t track)
{
    Parse p(source);
    p.track = track;
    bool truncated = false;
    if (!p.riff.getRiffChunk(makeChunkId("AVI "), p.file, truncated))
        throw System::Exception::make(kOpenPlace, "AVI chunk not found.");
    if (truncated)
        throw System::Exception::make(kOpenPlace, "AVI file is truncated.");
    if (!p.riff.find(makeChunkId("hdrl"), p.hdrl, p.file))
        throw System::Exception::make(kOpenPlace, "hdrl chunk not found.");
    RiffFile::Chunk scratch;
    p.openDml = p.riff.find(makeChunkId("odml"), scratch, p.hdrl);
    // Repeated finds go on from the last hit, as the strl loop below relies on, so the search for
    // odml has to be undone first.
    p.hdrl.rewind();
    RiffFile::Chunk strl;
    // Stream ids are two digits: "00" to "99".
    for (int n = 0; n < 100 && p.riff.find(makeChunkId("strl"), strl, p.hdrl); ++n)
        readStreamHeader(p, strl, uint16_t(('0' + n / 10) | ('0' + n % 10) << 8));
    // Track 0 passes even when there is no sound, so that a file with only a picture can be
    // opened.
    if (track > 0 && track >= audioStreams)
        return false;

    // Without any super index entry the older layout applies: idx1 if present, otherwise the
    // chunks of movi themselves.
    if (p.indexOffsets.empty()) {
        p.file.rewind();
        if (!p.riff.find(makeChunkId("movi"), p.movi, p.file))
            throw System::Exception::make(kOpenPlace, "movi chunk not found.");
        p.file.rewind();
        RiffFile::Chunk idx1;
        if (p.riff.find(makeChunkId("idx1"), idx1, p.file))
            readIdx1(p, idx1);
        else
            scanMovi(p);
    } else {
        readStandardIndexes(p);
    }
    // Frame numbers below info.frameCount are used as positions in videoIndex without a further
    // check, so the count must not exceed the number of entries.
    if (hasVideo && videoIndex.size() < uint64_t(info.frameCount)) {
        System::Log::info(kOpenPlace, "invalid video frame num info.");
        info.frameCount = int32_t(videoIndex.size());
    }
    // Counts the indexed sound in the header's own units: chunks for a framed stream, else blocks,
    // so 400 bytes with a block size of 4 make 100. With no block size known the header's length
    // is taken as it is. A shortfall is only logged.
    const uint64_t audioUnits = audioFramed ? audioIndex.size() : audioBlockAlign ? audioTotal / audioBlockAlign : audioLength;
    if (hasAudio && audioUnits < audioLength)
        System::Log::info(kOpenPlace, "invalid audio sample num info.");
    return hasVideo || hasAudio;
}

// Takes over one stream if it is a usable video stream or the wanted audio track. Anything unfit
// is left by returning early, so one bad stream does not stop the file from opening.
void AviFileInput::readStreamHeader(Parse& p, RiffFile::Chunk& strl, uint16_t streamId)
{
    RiffFile& riff = p.riff;
    RiffFile::Chunk strh;
    strl.rewind();
    if (!riff.find(makeChunkId("strh"), strh, strl) || strh.size < kStreamHeaderBytes)
        return;
    uint8_t h[kStreamHeaderBytes];
    riff.read(strh.start, h, sizeof h);
    const uint32_t type = read32(h);
    const uint32_t fccHandler = read32(h + 4);
    const uint32_t dwScale = read32(h + 20);
    const uint32_t dwRate = read32(h + 24);
    const uint32_t dwLength = read32(h + 32);
    const uint32_t dwSampleSize = read32(h + 44);
    const bool video = type == makeChunkId("vids");
    // Streams of other types are passed over, but parse has already counted them, so the ids of
    // the following streams still match their chunk codes.
    if (!video && type != makeChunkId("auds"))
        return;

    RiffFile::Chunk strf;
    strl.rewind();
    if (!riff.find(makeChunkId("strf"), strf, strl))
        return;
    if (strf.size >= kMaxFormatBytes) {
        System::Log::info(video ? "Plugin::AviFileInput::FileParse::getVideoStreamHeader"
                                : "Plugin::AviFileInput::FileParse::getAudioStreamHeader",
            "invalid stream format size.");
        return;
    }
    std::string format(size_t(strf.size), '\0');
    riff.read(strf.start, format.data(), format.size());

    uint64_t* expected = nullptr;
    if (video) {
        // A format too short for a BITMAPINFOHEADER drops the stream.
        if (format.size() < 40)
            return;
        const auto* f = reinterpret_cast<const uint8_t*>(format.data());
        // A later video stream replaces an earlier one, as id, format and info are overwritten
        // together.
        p.videoId = streamId;
        videoFormat = std::move(format);
        info.width = int32_t(read32(f + 4));
        const int32_t biHeight = int32_t(read32(f + 8));
        topDown = biHeight < 0;
        // A negative height marks rows stored from the top, so -720 gives 720 with topDown set.
        // INT32_MIN has no positive counterpart; it becomes 0, which finishOpen refuses.
        info.height = biHeight == INT32_MIN ? 0 : std::abs(biHeight);
        bitCount = read16(f + 14);
        const uint32_t biCompression = read32(f + 16);
        info.rate = int32_t(std::min<uint32_t>(dwRate, INT32_MAX));
        info.scale = int32_t(std::min<uint32_t>(dwScale, INT32_MAX));
        info.frameCount = int32_t(std::min<uint32_t>(dwLength, INT32_MAX));
        handler = fccHandler;
        // A header without a handler code falls back on the compression named in the format
        // record.
        if (fccHandler == 0 && normalFourCC(biCompression) != 0)
            handler = biCompression;
        // Uncompressed RGB whatever the handler says: nothing decodes it but ourselves.
        if (normalFourCC(biCompression) == 0)
            handler = 0;
        hasVideo = true;
        expected = &p.expectedVideo;
    } else {
        AudioStreamInput::Format f;
        // A stream of chunks of no fixed size (dwSampleSize 0: MP3, AAC) holds one frame of
        // dwScale / dwRate seconds in each chunk; only a decoder reads it.
        if (!AudioStreamInput::parseFormat(format, f) || (dwSampleSize == 0 && (f.formatTag == 1 || f.formatTag == 3)))
            return;
        // Each readable audio stream is a track (a file with several carries, say, each
        // speaker or language in its own); only the wanted one is described and indexed.
        if (audioStreams++ != p.track)
            return;
        // From here on the stream is the wanted track; each chunk is treated as one coded frame
        // when the header gives no sample size.
        audioFramed = dwSampleSize == 0;
        p.audioId = streamId;
        audioFormat = std::move(format);
        info.bitsPerSample = f.bitsPerSample;
        info.sampleRate = int32_t(std::min<uint32_t>(f.sampleRate, INT32_MAX));
        info.channels = f.channels;
        // When rate equals scale times sample rate, one unit of the length is one sample: scale 4
        // and rate 192000 at 48000 Hz. Otherwise the length is converted through seconds: 100
        // frames with scale 1024 and rate 48000 at 48000 Hz give 102400 samples.
        if (uint64_t(dwRate) == uint64_t(dwScale) * f.sampleRate)
            info.sampleCount = dwLength;
        else if (dwRate != 0)
            // A damaged header can ask for more samples than any count holds: limited, in
            // floating point before the conversion, to what the exact case can give.
            info.sampleCount = int64_t(std::min(double(dwLength) / dwRate * dwScale * f.sampleRate, double(UINT32_MAX)));
        else
            info.sampleCount = 0;
        audioRate = dwRate;
        audioScale = dwScale;
        audioLength = dwLength;
        // A missing block size is worked out from the sample layout: 16 bits and 2 channels give 4
        // bytes. It can still be 0, for example at 4 bits mono, which parse allows for before it
        // divides.
        audioBlockAlign = f.blockAlign ? f.blockAlign : uint32_t(f.bitsPerSample) * f.channels / 8;
        hasAudio = true;
        expected = &p.expectedAudio;
    }
    // Super indexes are looked for only when the header list has an odml part.
    if (p.openDml)
        readSuperIndex(p, strl, *expected);
}

// Collects where the stream's standard index chunks lie and adds to the expected number of
// entries. A missing or too short indx chunk adds nothing.
void AviFileInput::readSuperIndex(Parse& p, RiffFile::Chunk& strl, uint64_t& expected)
{
    RiffFile::Chunk indx;
    strl.rewind();
    if (!p.riff.find(makeChunkId("indx"), indx, strl) || indx.size < 24)
        return;
    uint8_t header[24];
    p.riff.read(indx.start, header, sizeof header);
    // Entries are counted by the chunk, whatever nEntriesInUse claims.
    const uint64_t count = std::min<uint64_t>(read32(header + 4), (indx.size - 24) / 16);
    // The entries are 16 bytes each after a 24-byte header, so a chunk of 56 bytes has room for
    // (56 - 24) / 16 = 2, even if the header claims more.
    std::string entries(size_t(count * 16), '\0');
    p.riff.read(indx.start + 24, entries.data(), entries.size());
    for (uint64_t i = 0; i < count; ++i) {
        const auto* e = reinterpret_cast<const uint8_t*>(entries.data()) + i * 16;
        p.indexOffsets.push_back(read64(e));
        const uint32_t size = read32(e + 8);
        // Each index chunk has 24 bytes of header and 8 per entry: a size of 824 means 100
        // entries. Smaller sizes would wrap in the subtraction.
        if (size >= 24)
            expected += (size - 24) / 8;
    }
}

// Reads the index chunks in the order the super indexes name them, which for the video stream
// fixes the frame numbers.
void AviFileInput::readStandardIndexes(Parse& p)
{
    const uint64_t fileSize = p.riff.getFileSize();
    // An index chunk of 8-byte entries cannot name more entries than the file has bytes for.
    videoIndex.reserve(size_t(std::min(p.expectedVideo, fileSize / 8)));
    audioIndex.reserve(size_t(std::min(p.expectedAudio, fileSize / 8)));
    std::set<uint64_t> seen; // an offset named twice is read once
    for (const uint64_t offset : p.indexOffsets) {
        // The offset is compared with the file size before the subtraction, which would wrap
        // otherwise; then 32 bytes must remain for the header read below.
        if (!seen.insert(offset).second || offset > fileSize || fileSize - offset < 32)
            continue;
        // The chunk header, then wLongsPerEntry, the two index type bytes, nEntriesInUse,
        // dwChunkId and qwBaseOffset.
        uint8_t header[32];
        p.riff.read(offset, header, sizeof header);
        const uint64_t chunkSize = read32(header + 4);
        const uint32_t chunkId = read32(header + 16);
        const uint64_t base = read64(header + 20);
        // Bytes present after the 8-byte chunk header, limited by the file's end. The entry count
        // is limited by this room, so a damaged count cannot make the buffer larger than the file.
        const uint64_t room = std::min<uint64_t>(chunkSize, fileSize - offset - 8);
        const uint64_t count = room < 24 ? 0 : std::min<uint64_t>(read32(header + 12), (room - 24) / 8);
        const bool isVideo = hasVideo && streamOf(chunkId, p.videoId);
        const bool isAudio = hasAudio && streamOf(chunkId, p.audioId);
        if (!isVideo && !isAudio)
            continue;
        std::string entries(size_t(count * 8), '\0');
        p.riff.read(offset + 32, entries.data(), entries.size());
        for (uint64_t i = 0; i < count; ++i) {
            const auto* e = reinterpret_cast<const uint8_t*>(entries.data()) + i * 8;
            // The 64-bit base lets the 32-bit offsets reach data beyond 4 GiB. The result points
            // at the chunk's data, not at its header.
            const uint64_t position = base + read32(e);
            // The top bit is a flag for "not a key frame" and the other 31 are the size:
            // 0x80000400 is 1024 bytes that depend on earlier frames.
            const uint32_t size = read32(e + 4);
            if (isVideo)
                addVideo(position, size & 0x7FFFFFFF, (size & 0x80000000) != 0, fileSize);
            else
                addAudio(position, size & 0x7FFFFFFF, fileSize);
        }
    }
}

// Builds both indexes in one pass over the 16-byte entries, keeping only those whose stream id and
// type match the chosen streams. parse must have found movi before, since its start is used here.
void AviFileInput::readIdx1(Parse& p, RiffFile::Chunk& idx1)
{
    const uint64_t fileSize = p.riff.getFileSize();
    const uint64_t count = idx1.size / 16;
    std::string entries(size_t(count * 16), '\0');
    p.riff.read(idx1.start, entries.data(), entries.size());
    const auto* e = reinterpret_cast<const uint8_t*>(entries.data());
    // The header's frame count is limited by the entries present, so a wild count does not reserve
    // memory for nothing.
    videoIndex.reserve(size_t(std::min<uint64_t>(uint64_t(std::max(info.frameCount, 0)), count)));
    // Offsets below the movi data are relative to the "movi" code, else absolute; both
    // point at chunk headers.
    const uint64_t base = count && read32(e + 8) < p.movi.start ? p.movi.start + 4 : 8;
    for (uint64_t i = 0; i < count; ++i, e += 16) {
        const uint32_t code = read32(e);
        // With movi data starting at 2052 and a first offset of 4, the base is 2056 and the
        // position 2060: the chunk header lies at 2052 and its data 8 bytes on. The choice of base
        // is made from the first entry and holds for the rest.
        const uint64_t position = base + read32(e + 8);
        const uint32_t size = read32(e + 12);
        if (hasVideo && streamOf(code, p.videoId) && (typeOf(code) == kTypeDb || typeOf(code) == kTypeDc))
            addVideo(position, size, (read32(e + 4) & kKeyFrameFlag) == 0, fileSize);
        else if (hasAudio && streamOf(code, p.audioId) && typeOf(code) == kTypeWb)
            addAudio(position, size, fileSize);
    }
}

// Builds the indexes without any index chunk, by stepping from one chunk header to the next
// through the movi data.
void AviFileInput::scanMovi(Parse& p)
{
    const uint64_t fileSize = p.riff.getFileSize();
    RiffFile::Chunk& movi = p.movi;
    const uint64_t end = std::min(movi.end(), fileSize);
    uint64_t at = movi.start;
    while (at + 8 <= end) {
        uint8_t header[8];
        p.riff.read(at, header, sizeof header);
        const uint32_t code = read32(header);
        // Kept in 64 bits so that adding it to the position cannot wrap around the end check.
        const uint64_t size = read32(header + 4);
        if (at + 8 + size > end)
            break; // a chunk cut off by the end of the list or the file
        // There are no key frame flags here, so the chunk type decides: "db" counts as a key frame
        // and "dc" does not. In a run of "dc" chunks getKeyFrame therefore goes back to the last
        // "db", or to frame 0.
        if (hasVideo && streamOf(code, p.videoId) && (typeOf(code) == kTypeDb || typeOf(code) == kTypeDc))
            addVideo(at + 8, uint32_t(size), typeOf(code) == kTypeDc, fileSize);
        else if (hasAudio && streamOf(code, p.audioId) && typeOf(code) == kTypeWb)
            addAudio(at + 8, uint32_t(size), fileSize);
        // Chunks start on even offsets: one with 5 data bytes takes 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
}

// Turns what parse found into what the file offers. A stream that cannot be read is dropped and
// the other is kept; only when neither remains is the file refused.
bool AviFileInput::finishOpen(const std::shared_ptr<ByteSource>& source, const std::u16string& name)
{
    if (hasAudio) {
        // Must come before open, which passes the setting on to the decoder it creates.
        audio.setWholePackets(audioFramed);
        if (info.sampleCount <= 0) {
            hasAudio = false;
        } else if (!audio.open(audioFormat)) {
            // Sound that cannot be read is said so, not played as silence unexplained.
            AudioStreamInput::Format f;
            // The record is parsed again only to name its values in the log.
            AudioStreamInput::parseFormat(audioFormat, f);
            System::Log::error(kOpenPlace, "audio stream not read: format tag 0x%04X, %u bits, %u channels, %u Hz [%s]",
                unsigned(f.formatTag), unsigned(f.bitsPerSample), unsigned(f.channels), unsigned(f.sampleRate),
                name.empty() ? "(memory)" : System::WideToUtf8(name).c_str());
            hasAudio = false;
        }
    }
    if (hasVideo) {
        // The picture's size is judged once, here: a header asking for more than a picture
        // can be is refused with its values, not found out again in every frame.
        const uint64_t frameBytes =
            uint64_t(std::max(info.height, 0)) * ((uint64_t(std::max(info.width, 0)) * bitCount + 31) / 32 * 4);
        // Rows in frameBytes are padded to 4 bytes: 3 pixels at 24 bits are 72 bits, and (72 + 31)
        // / 32 * 4 gives 12 bytes.
        if (info.frameCount <= 0) {
            hasVideo = false;
        } else if (info.width < 1 || info.height < 1 || info.width > Media::PixelFormat::kMaxSide
            || info.height > Media::PixelFormat::kMaxSide || frameBytes > UINT32_MAX) {
            System::Log::error(kOpenPlace,
                "video stream refused: frame of %d x %d at %u bits (%llu bytes), beyond %d x %d or 32 bits of bytes [%s]",
                info.width, info.height, unsigned(bitCount), static_cast<unsigned long long>(frameBytes),
                Media::PixelFormat::kMaxSide, Media::PixelFormat::kMaxSide,
                name.empty() ? "(memory)" : System::WideToUtf8(name).c_str());
            hasVideo = false;
        } else if (normalFourCC(handler) == 0) {
            // Other bit depths give format 0, which the check after this chain turns into a
            // refusal.
            info.format = bitCount == 24 ? Media::PixelFormat::kBGRX8 : bitCount == 32 ? Media::PixelFormat::kBGRA8 : 0;
        } else if (sameFourCC(handler, Media::PixelFormat::kFourCCYUY2) && bitCount == 16) {
            info.format = Media::PixelFormat::kYUY2;
            // The handler is set to the standard spelling because readRawFrame passes it on as the
            // compression of the bitmap header. The two cases below do the same.
            handler = Media::PixelFormat::kFourCCYUY2;
        } else if (sameFourCC(handler, Media::PixelFormat::kFourCCPA64) && bitCount == 64) {
            info.format = Media::PixelFormat::kRGBA16;
            handler = Media::PixelFormat::kFourCCPA64;
        } else if (sameFourCC(handler, Media::PixelFormat::kFourCCHF64) && bitCount == 64) {
            info.format = Media::PixelFormat::kRGBA16F;
            handler = Media::PixelFormat::kFourCCHF64;
        } else {
            codec = std::make_unique<AviVideoCodec>(videoFormat);
            // The decoder's picture size must equal the header's, since readVideo creates its
            // images from info's width and height.
            if (codec->open(handler) && codec->getWidth() == info.width && codec->getHeight() == info.height) {
                const uint32_t c = codec->getCompression();
                const uint16_t bits = codec->getBitCount();
                info.format = c == Media::PixelFormat::kFourCCYUY2 ? Media::PixelFormat::kYUY2
                              : bits == 32                         ? Media::PixelFormat::kBGRA8
                                                                   : Media::PixelFormat::kBGRX8;
            } else {
                // No format is set in this case, so the video is dropped below. readVideo also
                // takes a missing codec as the sign for stored, uncompressed frames.
                codec.reset();
            }
        }
        if (hasVideo && info.format == 0)
            hasVideo = false;
    }
    if (!hasVideo && !hasAudio)
        return false;
    if (hasVideo) {
        info.flags |= kFlagVideo;
        info.videoTracks = 1;
        videoSource = source->reopen();
    } else {
        // parse has already filled these from the header; they are cleared so that info does not
        // describe a stream that is not offered.
        info.frameCount = 0;
        info.width = info.height = 0;
    }
    if (hasAudio) {
        info.flags |= kFlagAudio;
        // Counts the readable audio streams of the file, not only the one opened, so that a caller
        // can ask for the others by number.
        info.audioTracks = audioStreams;
        if (audioStreams > 1)
            info.flags |= kFlagMultiTrack;
        // The values come from the stream reader and not from the file's header, because sound
        // that goes through a decoder comes out as 16-bit PCM.
        info.formatTag = int32_t(audio.getFormatTag());
        info.bitsPerSample = int32_t(audio.getBitsPerSample());
        info.channels = int32_t(audio.getChannels());
        info.sampleRate = int32_t(audio.getSampleRate());
        audioSource = source->reopen();
    } else {
        info.sampleCount = 0;
        info.formatTag = info.bitsPerSample = info.channels = info.sampleRate = 0;
    }
    info.readerName = u"AVI/AVI2 File Reader";
    return true;
}

// Gives one uncompressed frame. The caller holds the buffer's mutex and has limited the frame to
// the valid range.
std::shared_ptr<Media::ImageBuffer> AviFileInput::readRawFrame(int32_t frame, Cache::VideoStagingBuffer& buffer)
{
    // An empty chunk repeats the last stored picture before it, read from this file.
    while (frame > 0 && videoIndex[size_t(frame)].size == 0)
        --frame;
    const VideoEntry& entry = videoIndex[size_t(frame)];
    // The walk back reached frame 0 without finding stored data, so there is no picture to repeat
    // and a zero-filled one is given.
    if (entry.size == 0) {
        auto black = Media::ImageBuffer::makeShared(info.format, info.width, info.height);
        std::memset(black->data(), 0, black->byteSize());
        return black;
    }
    // A chunk too short for the picture is damage, refused before the picture is read.
    const uint64_t needed = uint64_t(info.height) * ((uint64_t(info.width) * (bitCount / 8) + 3) & ~uint64_t(3));
    // Each row is padded to 4 bytes here as well: 3 pixels of 3 bytes are 9, rounded up to 12.
    // Longer chunks are accepted.
    if (entry.size < needed)
        throw System::Exception::makeFormat("Plugin::AviFileInput::readVideo", "video frame data is short.",
            "frame = %d, %u of %llu bytes", frame, entry.size, static_cast<unsigned long long>(needed));
    buffer.bytes.allocMemory(entry.size);
    buffer.bytes.setSize(entry.size);
    videoSource->read(entry.position, buffer.bytes.data(), entry.size);
    Media::BitmapInfoHeader& header = buffer.header;
    header = {};
    header.biSize = 40;
    header.biWidth = info.width;
    // The height is given as a positive number; the row order travels separately, as topDown in
    // the conversion call.
    header.biHeight = info.height;
    header.biPlanes = 1;
    header.biBitCount = bitCount;
    header.biCompression = handler;
    header.biSizeImage = uint32_t(needed);
    auto image = Media::ImageBuffer::makeShared(info.format, info.width, info.height);
    image->convertFrom(header, buffer.bytes.data(), entry.size, topDown);
    return image;
}

// Holds the video buffer's mutex for the whole read, as the codec keeps its position in the stream
// between calls and fetches packets from this object while decoding.
std::shared_ptr<Media::ImageBuffer> AviFileInput::readVideo(int32_t frame)
{
    if (!(info.flags & kFlagVideo))
        return nullptr;
    Cache::VideoStagingBuffer& buffer = ReadBuffers::video();
    std::lock_guard lock(buffer.mutex);
    // Frames outside the stream show its nearest end: -1 gives the first, and a number past the
    // end gives the last. The video flag is set only with at least one frame, so the range is
    // never empty.
    const int32_t t = std::clamp(frame, 0, info.frameCount - 1);
    if (!codec)
        return readRawFrame(t, buffer);
    auto cannotDecode = [&] {
        return System::Exception::makeFormat("Plugin::AviFileInput::readVideo", "can not decode video frame.",
            "frame = %d", t);
    };
    if (info.format == Media::PixelFormat::kYUY2) {
        // YUY2 rows run top-down in both: the decoder writes the picture itself.
        const size_t slack = AviVideoCodec::writeSlack();
        // The image is allocated with extra bytes behind the picture, and the decoder is told the
        // size including them, so that writes past the last row stay inside the allocation.
        auto image = Media::ImageBuffer::makeShared(info.format, info.width, info.height, slack);
        if (!codec->decodeFrameInto(t, *this, image->data(), size_t(image->pitch()), image->byteSize() + slack))
            throw cannotDecode();
        // Its colours are converted once, with the matrix they were coded with.
        image->setCodedColor(Media::YUVformat::entryNumber(System::Utf8ToWide(codec->codedMatrix())));
        return image;
    }
    // For the other formats the decoder fills a buffer of its own, described by the header below
    // and then converted into the image.
    if (!codec->decodeFrame(t, *this))
        throw cannotDecode();
    auto image = Media::ImageBuffer::makeShared(info.format, info.width, info.height);
    Media::BitmapInfoHeader header{};
    header.biSize = 40;
    header.biWidth = info.width;
    header.biHeight = info.height;
    header.biPlanes = 1;
    header.biBitCount = codec->getBitCount();
    header.biCompression = codec->getCompression();
    header.biSizeImage = codec->getFrameBytes();
    image->convertFrom(header, codec->getFrame(), codec->getFrameBytes());
    return image;
}

// No lock is taken here, because the audio stream takes the audio buffer's mutex itself in either
// kind of read.
std::shared_ptr<Media::AudioBlockBuffer> AviFileInput::readAudio(int32_t block)
{
    if (!(info.flags & kFlagAudio))
        return nullptr;
    if (audioFramed)
        return audio.readFramedBlock(block, audioScale, audioRate, *audioSource, audioIndex, audioTotal);
    // The stream byte where the second starts, on a block boundary.
    uint64_t offset = 0;
    // Rate over scale is the number of blocks per second. With rate 192000, scale 4 and 4-byte
    // blocks, block 2 starts at 2 * 192000 * 4 / 4 = 384000. The product can exceed 64 bits, so it
    // is formed in 128 and limited afterwards.
    if (block > 0 && audioScale != 0) {
        const unsigned __int128 bytes =
            (unsigned __int128)uint64_t(block) * audioRate * audio.getSourceBlockAlign() / audioScale;
        offset = bytes > UINT64_MAX ? UINT64_MAX : uint64_t(bytes);
        // Rounds down to a whole source block, so that reading never begins in the middle of one:
        // 22311 with blocks of 1024 becomes 21504.
        offset -= offset % audio.getSourceBlockAlign();
    }
    return audio.readBlock(block, offset, *audioSource, audioIndex);
}

AviFileReader::AviFileReader()
    : InputPlugin(u"AVI/AVI2 File Reader", System::FileName::makeFilterString(u"AviFile (*.avi)\0*.avi\0"),
          kKindVideo | kKindAudio)
{
}

// A file that cannot be opened gives null instead of an exception, the same result as one that is
// not a readable AVI.
std::shared_ptr<InputFile> AviFileReader::openFile(const std::u16string& path, int32_t track)
{
    try {
        return openNamedSource(ByteSource::openFile(path), path, track);
    } catch (const std::exception&) {
        return nullptr;
    }
}

std::shared_ptr<InputFile> AviFileReader::openSource(const std::shared_ptr<ByteSource>& source)
{
    return openNamedSource(source, u"", 0);
}

std::shared_ptr<InputFile> AviFileReader::openNamedSource(const std::shared_ptr<ByteSource>& source,
    const std::u16string& name, int32_t track)
{
    try {
        auto file = std::make_shared<AviFileInput>();
        // The source passed in serves parse only; finishOpen reopens it for the streams it keeps.
        if (!file->parse(*source, track) || !file->finishOpen(source, name))
            return nullptr;
        return file;
    } catch (const std::exception&) {
        return nullptr; // the reader refuses the file; the service asks the next one
    }
}

} // namespace Plugin
