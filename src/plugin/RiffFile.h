#pragma once
// Chunk search in RIFF files (AVI, WAV). Sizes and positions are 64-bit and every walk
// stays inside its parent and the file: a chunk whose data runs past either ends the walk,
// so a damaged size can neither wrap around nor loop.
#include <cstdint>

#include "plugin/ByteSource.h"

namespace Plugin {

constexpr uint32_t makeChunkId(const char (&code)[5])
{
    return uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8 | uint32_t(uint8_t(code[2])) << 16 |
           uint32_t(uint8_t(code[3])) << 24;
}

class RiffFile {
public:
    // A chunk's data: its size, where it starts, and where a search inside it stands.
    struct Chunk {
        uint64_t size = 0;
        uint64_t start = 0;
        uint64_t position = 0;
        uint64_t end() const { return start + size; }
        void rewind() { position = start; }
    };

    explicit RiffFile(ByteSource& source) : source(source), fileSize(source.size()) {}

    // The RIFF chunk at offset 0 when its form type is formType; false for another form.
    // Throws "invalid RIFF file." when the file does not start with a RIFF header. A RIFF
    // size beyond the file is cut to the file and reported by truncated.
    bool getRiffChunk(uint32_t formType, Chunk& riff, bool& truncated);
    // The next chunk with the id, or LIST of that list type, from parent's position on;
    // the parent's position moves past every chunk looked at. With allowCut, a chunk of
    // that id cut off by the end of its parent or the file is found with what is there.
    bool find(uint32_t id, Chunk& out, Chunk& parent, bool allowCut = false);

    uint32_t read32(uint64_t offset);
    void read(uint64_t offset, void* out, size_t bytes) { source.read(offset, out, bytes); }
    uint64_t getFileSize() const { return fileSize; }

private:
    ByteSource& source;
    const uint64_t fileSize;
};

} // namespace Plugin
