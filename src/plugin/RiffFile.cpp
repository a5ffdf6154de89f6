/*
 * Walks the chunks of a RIFF file through a ByteSource. getRiffChunk checks the file header and
 * gives the outermost chunk, which then serves as the parent for find; a LIST found there can be
 * the parent of a deeper search. The state of a search is the parent's position, so repeated calls
 * return successive matches, and rewind starts over.
 */
#include "plugin/RiffFile.h"

#include <algorithm>

#include "media/LittleEndian.h"
#include "system/Exception.h"

namespace Plugin {

uint32_t RiffFile::read32(uint64_t offset)
{
    uint8_t bytes[4];
    source.read(offset, bytes, 4);
    return Media::LittleEndian::read32(bytes);
}

bool RiffFile::getRiffChunk(uint32_t formType, Chunk& riff, bool& truncated)
{
    uint8_t header[12];
    if (fileSize < sizeof header)
        throw System::Exception::make("Media::RiffFile::getRiffChunk", "invalid RIFF file.");
    source.read(0, header, sizeof header);
    if (Media::LittleEndian::read32(header) != makeChunkId("RIFF"))
        throw System::Exception::make("Media::RiffFile::getRiffChunk", "invalid RIFF file.");
    if (Media::LittleEndian::read32(header + 8) != formType)
        return false;
    const uint64_t size = Media::LittleEndian::read32(header + 4);
    if (size < 4)
        throw System::Exception::make("Media::RiffFile::getRiffChunk", "invalid RIFF file.");
    // A missing pad byte after an odd last chunk is not a cut.
    truncated = 8 + size > fileSize + 1;
    riff.start = riff.position = 12;
    // The size field counts the 4 bytes of the form type, which are already passed. A whole file
    // of 100 bytes states 92, and both 92 - 4 and 100 - 12 give 88.
    riff.size = std::min<uint64_t>(size - 4, fileSize - 12);
    return true;
}

bool RiffFile::find(uint32_t id, Chunk& out, Chunk& parent, bool allowCut)
{
    const uint64_t end = std::min(parent.end(), fileSize);
    // A header needs 8 bytes, so a shorter rest ends the walk.
    while (parent.position >= parent.start && parent.position + 8 <= end) {
        const uint64_t at = parent.position;
        uint8_t header[8];
        source.read(at, header, sizeof header);
        const uint32_t code = Media::LittleEndian::read32(header);
        const uint64_t size = Media::LittleEndian::read32(header + 4);
        const uint64_t dataEnd = at + 8 + size;
        if (dataEnd > end) {
            // Runs past its parent or the file: nothing after it can be trusted.
            if (!allowCut || code != id)
                return false;
            // Nothing can follow a cut chunk, so the next search in this parent ends at once.
            parent.position = end;
            out.size = end - (at + 8);
            out.start = out.position = at + 8;
            return true;
        }
        // Chunks start at even offsets: with 5 bytes of data at offset 20 the data ends at 25 and
        // the next chunk is at 26.
        parent.position = dataEnd + (size & 1);
        if (code == id) {
            out.size = size;
            out.start = out.position = at + 8;
            return true;
        }
        // The first 4 data bytes of a LIST are its type, so its content starts at 12 and is 4
        // bytes shorter.
        if (code == makeChunkId("LIST") && size >= 4 && read32(at + 8) == id) {
            out.size = size - 4;
            out.start = out.position = at + 12;
            return true;
        }
    }
    return false;
}

} // namespace Plugin
