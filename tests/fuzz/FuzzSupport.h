#pragma once
// What every fuzz target shares: a private temporary folder for the files a parser reads by
// path (removed at exit), the file-name variables pointed into it, a log sink that formats
// every line and drops it, and a small reader over the fuzzer's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "system/FileName.h"
#include "system/Log.h"
#include "system/Text.h"

namespace Fuzz {

inline std::string& folderPath()
{
    static std::string path;
    return path;
}

// Makes the folder and points the program's folders into it; call from LLVMFuzzerInitialize.
inline void initialize()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvok2-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    folderPath() = pattern;
    std::filesystem::create_directories(pattern + "/user");
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(folderPath(), ec);
    });
    System::FileName::setVariableList(
        System::FileName::buildVariableList(System::Utf8ToWide(pattern), System::Utf8ToWide(pattern + "/user")));
    // Lines are still formatted, so the formatting of parsed texts is exercised too.
    System::Log::setSink([](const System::Log::Type&, const char*, const char*) {});
}

// Where a target that makes its own seeds writes them (TARVOK2_FUZZ_SEEDS), or empty.
// tools/fuzz asks before a run; the target writes its seeds there and ends.
inline std::string seedFolder()
{
    const char* folder = std::getenv("TARVOK2_FUZZ_SEEDS");
    return folder ? folder : "";
}

inline void writeSeed(const std::string& name, std::string_view bytes)
{
    std::ofstream out(seedFolder() + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string path(const std::string& name) { return folderPath() + "/" + name; }

inline std::string writeFile(const std::string& name, std::string_view bytes)
{
    const std::string target = path(name);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return target;
}

inline std::u16string wide(const std::string& text) { return System::Utf8ToWide(text); }

// Takes fixed-size numbers from the front of the input and splits the rest.
class Input {
public:
    Input(const uint8_t* data, size_t size) : rest(reinterpret_cast<const char*>(data), size) {}
    uint8_t byte() { return uint8_t(take(1)[0]); }
    uint16_t u16()
    {
        const std::string_view b = take(2);
        return uint16_t(uint8_t(b[0]) | uint8_t(b[1]) << 8);
    }
    uint32_t u32() { return uint32_t(u16()) | uint32_t(u16()) << 16; }
    // The bytes up to the next separator (or the end), the separator skipped.
    std::string_view until(std::string_view separator)
    {
        const size_t at = rest.find(separator);
        const std::string_view piece = rest.substr(0, at);
        rest.remove_prefix(at == std::string_view::npos ? rest.size() : at + separator.size());
        return piece;
    }
    std::string_view remaining() const { return rest; }
    bool empty() const { return rest.empty(); }

private:
    // Missing bytes read as zero, so any input gives numbers.
    std::string_view take(size_t count)
    {
        static const char zeros[8] = {};
        if (rest.size() < count)
            return {zeros, count};
        std::string_view piece = rest.substr(0, count);
        rest.remove_prefix(count);
        return piece;
    }
    std::string_view rest;
};

} // namespace Fuzz
