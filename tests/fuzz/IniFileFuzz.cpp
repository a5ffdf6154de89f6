// INI documents: read from memory and from a file (UTF-8 and the legacy code page, on
// their own or appended to a document), every value through each conversion, and a save
// of what was read.
#include <exception>

#include "FuzzSupport.h"
#include "system/IniFile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::initialize();
    return 0;
}

namespace {

void readValues(System::IniFile& document)
{
    for (const auto& name : document.sectionNames()) {
        auto section = document.getSection(name);
        for (const auto& entry : section.keyMap()) {
            const System::IniFile::VALUE& value = entry.second;
            (void)value.getErrorContext();
            // Each conversion throws the program's error for a text it cannot read.
            const auto attempt = [](auto&& convert) {
                try {
                    convert();
                } catch (const std::exception&) {
                }
            };
            attempt([&] { value.toInt(0); });
            attempt([&] { value.toInt(); });
            attempt([&] { value.toFloat(0.0f); });
            attempt([&] { value.toDouble(); });
            attempt([&] { value.toString(u""); });
            attempt([&] { value.toRGBA(); });
            for (const auto& part : value.split(","))
                attempt([&] { part.toFloat(); });
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::Input input(data, size);
    const uint8_t mode = input.byte();
    const std::string_view text = input.remaining();

    System::IniFile memory;
    memory.loadMemory(text);
    readValues(memory);

    const std::u16string path = Fuzz::wide(Fuzz::writeFile("fuzz.ini", text));
    System::IniFile file;
    // The user's settings: values that do not convert give their defaults instead.
    file.setForgiving((mode & 4) != 0);
    if (mode & 1)
        file.loadMemory("[s]\nk=v\n");
    file.loadFile(path, (mode & 1) != 0, (mode & 2) != 0);
    readValues(file);
    try {
        // Values with a line break in them are refused, the rest must write.
        file.save(Fuzz::wide(Fuzz::path("saved.ini")));
    } catch (const std::exception&) {
    }
    return 0;
}
