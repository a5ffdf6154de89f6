/*
 * Gives media readers random access to bytes through one interface, backed either by an open file
 * or by a shared block in memory. Both kinds throw a System::Exception for an offset they can't
 * serve, and reopen gives a second source that doesn't share the first one's read position.
 */
#include "plugin/ByteSource.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "system/Exception.h"
#include "system/FileName.h"
#include "system/Text.h"

namespace Plugin {

namespace {

class FileSource final : public ByteSource {
public:
    explicit FileSource(const std::u16string& path) : path(path)
    {
        std::error_code error;
        const std::string name = System::WideToUtf8(System::FileName::expand(path));
        // The overload with an error code makes a missing or unreadable path give false, so it
        // ends in the same exception as a directory.
        if (!std::filesystem::is_regular_file(std::filesystem::u8path(name), error))
            throw System::Exception::make("System::File::open", "failed to open file.", name.c_str());
        file.open(path, System::File::kRead);
        // Taken once at opening; size() doesn't follow a file that grows later.
        bytes = file.size();
    }
    uint64_t size() const override { return bytes; }
    void read(uint64_t offset, void* out, size_t count) override
    {
        // Checked before the cast, which would turn a larger offset negative.
        if (offset > uint64_t(INT64_MAX))
            throw System::Exception::make("System::File::seek", "seek position out of range.");
        file.seek(int64_t(offset));
        file.readBlock(out, count);
    }
    std::shared_ptr<ByteSource> reopen() const override { return std::make_shared<FileSource>(path); }

private:
    const std::u16string path;
    System::File file;
    uint64_t bytes = 0;
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::shared_ptr<const std::string> bytes) : bytes(std::move(bytes)) {}
    uint64_t size() const override { return bytes->size(); }
    void read(uint64_t offset, void* out, size_t count) override
    {
        // Subtracting avoids the overflow that offset + count could have. With 10 bytes, offset 8
        // and count 3, 3 > 2 throws; offset 10 with count 0 passes.
        if (offset > bytes->size() || count > bytes->size() - offset)
            throw System::Exception::make("System::File::readBlock", "read past the end of the data.");
        if (count)
            std::memcpy(out, bytes->data() + offset, count);
    }
    std::shared_ptr<ByteSource> reopen() const override { return std::make_shared<MemorySource>(bytes); }

private:
    std::shared_ptr<const std::string> bytes;
};

} // namespace

std::shared_ptr<ByteSource> ByteSource::openFile(const std::u16string& path)
{
    return std::make_shared<FileSource>(path);
}

std::shared_ptr<ByteSource> ByteSource::fromBytes(std::string bytes)
{
    return std::make_shared<MemorySource>(std::make_shared<const std::string>(std::move(bytes)));
}

} // namespace Plugin
