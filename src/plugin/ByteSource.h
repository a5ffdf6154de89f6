#pragma once
// The bytes a media reader parses: a file (each source its own handle, so the video and
// the audio of one file are read independently) or a block in memory (what the fuzz
// targets and tests hand the parsers). A source is used by one thread at a time.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "system/File.h"

namespace Plugin {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual uint64_t size() const = 0;
    // Exactly bytes bytes at offset into out; the file errors on a short read.
    virtual void read(uint64_t offset, void* out, size_t bytes) = 0;
    // Another source over the same bytes.
    virtual std::shared_ptr<ByteSource> reopen() const = 0;

    // The file (variables expanded) when it is a regular file; "failed to open file."
    // otherwise, so a pipe or a device never blocks a reader.
    static std::shared_ptr<ByteSource> openFile(const std::u16string& path);
    static std::shared_ptr<ByteSource> fromBytes(std::string bytes);
};

} // namespace Plugin
