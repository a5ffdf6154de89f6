#include "plugin/WaveFileReader.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "plugin/AudioStreamInput.h"
#include "plugin/MpegAudioFrames.h"
#include "plugin/RiffFile.h"
#include "system/Exception.h"
#include "system/FileName.h"
#include "system/Log.h"

namespace Plugin {

namespace {

constexpr const char* kOpenPlace = "Plugin::WaveFileReader::WavFileInput::FileParse::open";

// The sample count of a compressed file's "fact" chunk, or 0.
uint32_t factSamples(RiffFile& riff, RiffFile::Chunk& file)
{
    RiffFile::Chunk fact;
    file.rewind();
    return riff.find(makeChunkId("fact"), fact, file) && fact.size >= 4 ? riff.read32(fact.start) : 0;
}

// An open WAV file: its data chunk, read as pieces of about a second each, or as its MPEG
// audio frames.
class WavFileInput final : public InputFile {
public:
    bool open(const std::shared_ptr<ByteSource>& opened)
    {
        RiffFile riff(*opened);
        RiffFile::Chunk file, fmt, data;
        bool truncated = false; // a cut file keeps the data that is there
        if (!riff.getRiffChunk(makeChunkId("WAVE"), file, truncated))
            throw System::Exception::make(kOpenPlace, "WAVE chunk not found.");
        if (!riff.find(makeChunkId("fmt "), fmt, file))
            throw System::Exception::make(kOpenPlace, "fmt chunk not found.");
        if (fmt.size > 65535) {
            System::Log::info(kOpenPlace, "invalid wav fmt size.");
            return false;
        }
        std::string record(size_t(fmt.size), '\0');
        riff.read(fmt.start, record.data(), record.size());
        file.rewind();
        if (!riff.find(makeChunkId("data"), data, file, true))
            throw System::Exception::make(kOpenPlace, "data chunk not found.");

        AudioStreamInput::Format f;
        if (!AudioStreamInput::parseFormat(record, f))
            return false; // a record shorter than its fixed fields
        if (f.formatTag == kFormatMpeg || f.formatTag == kFormatMpegLayer3) {
            // MPEG audio frames one after another: each is a chunk, found by its header.
            MpegAudioFrames mpeg;
            if (findMpegAudioFrames(*opened, data.start, data.size, f.sampleRate, mpeg)) {
                const uint32_t counted = factSamples(riff, file);
                info.sampleCount = counted > 0 ? int64_t(counted) : int64_t(mpeg.frames.size()) * mpeg.samplesPerFrame;
                framedScale = mpeg.samplesPerFrame;
                framedBytes = mpeg.frames.back().before + mpeg.frames.back().size;
                chunks = std::move(mpeg.frames);
                audio.setWholePackets(true);
                return audio.open(record) && finishOpen(opened);
            }
        }
        const uint32_t frameBytes = uint32_t(f.channels) * f.bitsPerSample / 8;
        blockAlign = f.blockAlign ? f.blockAlign : frameBytes;
        bytesPerSecond = f.bytesPerSecond ? f.bytesPerSecond : frameBytes * f.sampleRate;
        if (blockAlign == 0)
            return false;
        if (bytesPerSecond != 0 && uint64_t(bytesPerSecond) == uint64_t(blockAlign) * f.sampleRate) {
            info.sampleCount = int64_t(data.size / blockAlign);
        } else if (const uint32_t counted = factSamples(riff, file); counted > 0 && data.size > 0) {
            // Compressed: the "fact" chunk counts the samples; the header's average rate is
            // often only an estimate (ffmpeg's ADPCM files) or none (its MP3 ones written
            // without a bit rate), so seeks take the real one.
            info.sampleCount = counted;
            bytesPerSecond = uint32_t(std::clamp<uint64_t>(data.size * f.sampleRate / counted, 1, UINT32_MAX));
        } else if (bytesPerSecond == 0) {
            return false;
        } else {
            info.sampleCount = int64_t(double(data.size) / bytesPerSecond * f.sampleRate);
        }
        if (info.sampleCount <= 0 || !audio.open(record))
            return false;

        // Pieces of a second (at least one block, at most about a million of them).
        uint64_t piece = std::max<uint64_t>({bytesPerSecond, blockAlign, data.size >> 20});
        piece = std::min<uint64_t>(piece, 0x7FFFFFFF);
        piece -= piece % blockAlign;
        for (uint64_t at = 0; at < data.size; at += piece)
            chunks.push_back({at, data.start + at, uint32_t(std::min(piece, data.size - at))});
        return finishOpen(opened);
    }

    std::shared_ptr<Media::AudioBlockBuffer> readAudio(int32_t block) override
    {
        if (framedScale != 0)
            return audio.readFramedBlock(block, framedScale, audio.getSampleRate(), *source, chunks, framedBytes);
        uint64_t offset = block > 0 ? uint64_t(bytesPerSecond) * uint64_t(block) : 0;
        offset -= offset % blockAlign;
        return audio.readBlock(block, offset, *source, chunks);
    }

private:
    static constexpr uint16_t kFormatMpeg = 0x50;
    static constexpr uint16_t kFormatMpegLayer3 = 0x55;

    bool finishOpen(const std::shared_ptr<ByteSource>& opened)
    {
        source = opened->reopen();
        info.flags = kFlagAudio;
        info.audioTracks = 1;
        info.formatTag = int32_t(audio.getFormatTag());
        info.bitsPerSample = int32_t(audio.getBitsPerSample());
        info.channels = int32_t(audio.getChannels());
        info.sampleRate = int32_t(audio.getSampleRate());
        info.readerName = u"Wave File Reader";
        return true;
    }

    std::shared_ptr<ByteSource> source;
    AudioStreamInput audio;
    std::vector<AudioStreamInput::Chunk> chunks;
    uint32_t blockAlign = 1;
    uint32_t bytesPerSecond = 0;
    uint32_t framedScale = 0; // samples per chunk when each chunk is an MPEG audio frame
    uint64_t framedBytes = 0;
};

} // namespace

WaveFileReader::WaveFileReader()
    : InputPlugin(u"Wave File Reader", System::FileName::makeFilterString(u"WavFile (*.wav)\0*.wav\0"), kKindAudio)
{
}

std::shared_ptr<InputFile> WaveFileReader::openFile(const std::u16string& path, int32_t)
{
    try {
        return openSource(ByteSource::openFile(path));
    } catch (const std::exception&) {
        return nullptr;
    }
}

std::shared_ptr<InputFile> WaveFileReader::openSource(const std::shared_ptr<ByteSource>& source)
{
    try {
        auto file = std::make_shared<WavFileInput>();
        return file->open(source) ? file : nullptr;
    } catch (const std::exception&) {
        return nullptr;
    }
}

} // namespace Plugin
