#include "system/IniFile.h"

#include <cstdio>

#include "system/Exception.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/Text.h"

namespace System {

namespace {

const std::string& emptyName()
{
    static const std::string name;
    return name;
}

IniFile::KeyMap& emptyKeyMap()
{
    static IniFile::KeyMap keys;
    return keys;
}

bool hasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// A name with its line breaks made visible, for an error note that stays on one line.
std::string showLineBreaks(std::string_view text)
{
    std::string out;
    for (char c : text) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

} // namespace

// ---- KeyMap ----

IniFile::VALUE* IniFile::KeyMap::find(std::string_view key)
{
    auto it = index.find(key);
    return it == index.end() ? nullptr : &it->second->second;
}

const IniFile::VALUE* IniFile::KeyMap::find(std::string_view key) const
{
    auto it = index.find(key);
    return it == index.end() ? nullptr : &it->second->second;
}

std::pair<IniFile::VALUE*, bool> IniFile::KeyMap::insert(std::string_view key, VALUE value)
{
    if (VALUE* existing = find(key))
        return {existing, false};
    entries.emplace_back(std::string(key), std::move(value));
    auto last = std::prev(entries.end());
    index.emplace(std::string_view(last->first), last);
    return {&last->second, true};
}

bool IniFile::KeyMap::erase(std::string_view key)
{
    auto it = index.find(key);
    if (it == index.end())
        return false;
    auto entry = it->second;
    index.erase(it);
    entries.erase(entry);
    return true;
}

// ---- SectionRef ----

IniFile::SectionRef::SectionRef() : sectionName(&emptyName()), keys(&emptyKeyMap()) {}

bool IniFile::SectionRef::exists() const { return keys != &emptyKeyMap(); }

const IniFile::VALUE& IniFile::SectionRef::findValue(std::string_view key) const
{
    const VALUE* value = keys->find(key);
    return value ? *value : emptyValue();
}

const IniFile::VALUE& IniFile::SectionRef::getValue(std::string_view key) const
{
    if (const VALUE* value = keys->find(key))
        return *value;
    throw Exception::makeFormat("System::IniFile::SectionRef::getValue", "ini file parameter undefined.", "%s",
        WideToUtf8(getErrorContext(key)).c_str());
}

std::u16string IniFile::SectionRef::getErrorContext(std::string_view key) const
{
    return u" section=" + Utf8ToWide(*sectionName) + u" key=" + Utf8ToWide(key);
}

// ---- IniFile ----

IniFile::~IniFile()
{
    if (saveAtDestruction) {
        try {
            if (filePath.empty())
                Log::warn("System::IniFile::~IniFile", "ini file has no path to save to.");
            else
                save(filePath);
        } catch (const std::exception& e) {
            // Already logged by the exception builders; a destructor must not throw.
            Log::error("System::IniFile::~IniFile", "ini file not saved: %s", e.what());
        } catch (...) {
            Log::error("System::IniFile::~IniFile", "ini file not saved.");
        }
    }
}

const IniFile::VALUE& IniFile::emptyValue()
{
    static const VALUE value;
    return value;
}

void IniFile::loadFile(const std::u16string& path, bool append, bool legacyAnsi)
{
    const std::u16string expanded = FileName::expand(path);
    if (!append) {
        clear();
        filePath = expanded;
    }
    std::string bytes;
    if (!File::readBytes(expanded, bytes))
        return; // a missing file is an empty document, not an error
    parse(bytes, append, path, true, legacyAnsi);
    Log::verbose("System::IniFile::loadFile", "load ini file : %s (section=%d)", WideToUtf8(expanded).c_str(),
        static_cast<int>(sections.size()));
}

void IniFile::loadMemory(std::string_view text) { parse(text, false, std::u16string(), false, false); }

void IniFile::parse(std::string_view text, bool append, const std::u16string& displayPath, bool fromFile,
    bool legacyAnsi)
{
    std::pair<const std::string, KeyMap>* current = nullptr;
    std::string converted;
    int lineNumber = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++lineNumber;
        // Only the line end goes; spaces and tabs belong to names and values.
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.remove_suffix(1);
        if (legacyAnsi && fromFile) {
            converted = legacyToUtf8(line);
            line = converted;
        }
        if (line.empty() || line[0] == ';')
            continue;

        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            std::string_view name = line.substr(1, line.size() - 2);
            auto found = sections.find(name);
            if (found != sections.end()) {
                current = found->second;
            } else {
                sectionList.emplace_back(std::string(name), KeyMap());
                current = &sectionList.back();
                sections.emplace(std::string_view(current->first), current);
            }
            continue;
        }

        size_t equals = line.find('=');
        if (equals == std::string_view::npos || !current || current->first.empty()) {
            if (fromFile)
                Log::warn("System::IniFile::loadFile", "ini file line illegal format. file=%s(line %d)",
                    WideToUtf8(displayPath).c_str(), lineNumber);
            else
                Log::warn("System::IniFile::loadMemory", "illegal format. line=%d", lineNumber);
            continue;
        }

        std::string_view key = line.substr(0, equals);
        auto [value, inserted] =
            current->second.insert(key, VALUE(std::string(line.substr(equals + 1)), this, lineNumber));
        if (!inserted && !append) {
            // The first value wins; the later one is dropped.
            if (fromFile)
                Log::warn("System::IniFile::loadFile", "ini file parameter duplicate key? %s",
                    WideToUtf8(value->getErrorContext(lineNumber)).c_str());
            else
                Log::warn("System::IniFile::loadMemory", "parameter duplicate key? line=%d", lineNumber);
        }
    }
}

void IniFile::save(const std::u16string& path) const
{
    // Check everything first, so a refused document leaves the old file as it was.
    for (const auto& [name, keys] : sectionList) {
        if (hasLineBreak(name))
            throw Exception::makeFormat("System::IniFile::save", "ini file text has a line break.", "section=%s",
                showLineBreaks(name).c_str());
        for (const auto& [key, value] : keys)
            if (hasLineBreak(key) || hasLineBreak(value.text))
                throw Exception::makeFormat("System::IniFile::save", "ini file text has a line break.",
                    "section=%s key=%s", showLineBreaks(name).c_str(), showLineBreaks(key).c_str());
    }
    Save writer(path);
    for (const auto& [name, keys] : sectionList) {
        writer.writeSection(name);
        for (const auto& [key, value] : keys)
            writer.writeValue(key, std::string_view(value.text));
    }
    writer.finish();
}

IniFile::SectionRef IniFile::getSection(std::string_view name)
{
    auto it = sections.find(name);
    if (it == sections.end())
        return SectionRef();
    return SectionRef(&it->second->first, &it->second->second);
}

IniFile::SectionRef IniFile::getIndexedSection(std::string_view name, int index)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*s.%d", static_cast<int>(std::min<size_t>(name.size(), sizeof text)),
        name.data(), index);
    std::string formatted(text);
    cutUtf8(formatted, 63);
    return getSection(formatted);
}

bool IniFile::hasSection(std::string_view name) const { return sections.count(name) != 0; }

IniFile::VALUE& IniFile::getOrCreateValue(std::string_view section, std::string_view key)
{
    auto it = sections.find(section);
    std::pair<const std::string, KeyMap>* entry;
    if (it != sections.end()) {
        entry = it->second;
    } else {
        sectionList.emplace_back(std::string(section), KeyMap());
        entry = &sectionList.back();
        sections.emplace(std::string_view(entry->first), entry);
    }
    return *entry->second.insert(key, VALUE(std::string(), this, 0)).first;
}

bool IniFile::removeSection(std::string_view name)
{
    auto it = sections.find(name);
    if (it == sections.end())
        return false;
    auto* entry = it->second;
    sections.erase(it);
    sectionList.remove_if([entry](const auto& e) { return &e == entry; });
    return true;
}

void IniFile::clear()
{
    sections.clear();
    sectionList.clear();
}

std::vector<std::string> IniFile::sectionNames() const
{
    std::vector<std::string> names;
    names.reserve(sectionList.size());
    for (const auto& entry : sectionList)
        names.push_back(entry.first);
    return names;
}

// ---- Save ----

IniFile::Save::Save(const std::u16string& path)
{
    Log::verbose("System::IniFile::Save::Save", "saveFile : %s", WideToUtf8(FileName::expand(path)).c_str());
    file.open(path, File::kWrite);
}

IniFile::Save::~Save()
{
    // Without finish() the temporary file goes and the target stays as it was.
    file.close();
}

void IniFile::Save::writeSection(std::string_view name)
{
    if (hasLineBreak(name))
        throw Exception::makeFormat("System::IniFile::Save::writeSection", "ini file text has a line break.",
            "file=%s section=%s", WideToUtf8(file.path()).c_str(), showLineBreaks(name).c_str());
    buffer += '[';
    buffer += name;
    buffer += "]\r\n";
}

void IniFile::Save::writeValue(std::string_view key, std::string_view text)
{
    if (hasLineBreak(key) || hasLineBreak(text))
        throw Exception::makeFormat("System::IniFile::Save::writeValue", "ini file text has a line break.",
            "file=%s key=%s", WideToUtf8(file.path()).c_str(), showLineBreaks(key).c_str());
    buffer += key;
    buffer += '=';
    buffer += text;
    buffer += "\r\n";
    // Large documents (projects) go out in pieces.
    if (buffer.size() >= (1u << 20)) {
        file.write(buffer);
        buffer.clear();
    }
}

void IniFile::Save::writeValue(std::string_view key, std::u16string_view text)
{
    writeValue(key, std::string_view(WideToUtf8(text)));
}

void IniFile::Save::finish()
{
    file.write(buffer);
    buffer.clear();
    file.commit();
}

} // namespace System
