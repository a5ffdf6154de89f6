// Palette files as users keep and edit them: the whole file read by path, and each line on
// its own. A line that sets an entry is written again, and what is written must read back
// to the same entry.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "FuzzSupport.h"
#include "effect/PaletteDefine.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::initialize();
    return 0;
}

namespace {

[[noreturn]] void fail(const char* what, std::string_view line)
{
    std::fprintf(stderr, "%s: %.*s\n", what, static_cast<int>(line.size()), line.data());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<Effect::PaletteEntry> entries;
    if (Effect::PaletteDefine::readPaletteFile(Fuzz::wide(Fuzz::writeFile("fuzz.palette", text)), entries)
        && entries.size() != Effect::Palette::kEntryCount)
        fail("palette read without 64 entries", text.substr(0, 80));

    for (size_t from = 0; from <= text.size();) {
        size_t end = text.find('\n', from);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(from, end - from);
        from = end + 1;
        size_t index = 0;
        Effect::PaletteEntry entry;
        if (!Effect::PaletteDefine::parseLine(line, index, entry))
            continue;
        if (index >= Effect::Palette::kEntryCount)
            fail("index out of range", line);
        const std::string written = Effect::PaletteDefine::formatLine(index, entry);
        size_t again = 0;
        Effect::PaletteEntry reread;
        if (!Effect::PaletteDefine::parseLine(written, again, reread))
            fail("written line does not read back", written);
        // A line break inside a name is written as a space.
        std::u16string name = entry.name;
        for (char16_t& c : name)
            if (c == u'\r' || c == u'\n')
                c = u' ';
        if (again != index || reread.name != name || reread.colour != entry.colour)
            fail("written line reads back otherwise", written);
    }
    return 0;
}
