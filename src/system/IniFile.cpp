/*
 * Reads INI text into sections of keys and values, looks values up and writes the document back.
 * Parser cuts the text into lines and hands headers to openSection and pairs to KeyMap::insert,
 * where the first value of a key wins. KeyMap keeps its entries in insertion order in linked
 * blocks that do not move, so pointers to values hold until the map is cleared or destroyed.
 * Saving runs through Save, which gathers lines in a buffer and replaces the target only in
 * finish(). A document marked for it also saves itself when destroyed.
 */
#include "system/IniFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <utility>

#include "system/Exception.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/Text.h"

namespace System {

namespace {

// A static, so a SectionRef that names no section still has a valid name to point at.
const std::string& emptyName()
{
    static const std::string name;
    return name;
}

// The address of this map marks a missing section, see SectionRef::exists. It is shared by all
// such references, so nothing may be inserted into it.
IniFile::KeyMap& emptyKeyMap()
{
    static IniFile::KeyMap keys;
    return keys;
}

// The settings document saves itself after the logger has gone (its section is written
// back last), so a failure goes to stderr as well as to the log.
void reportLostSave(const char* reason)
{
    Log::error("System::IniFile::~IniFile", "ini file not saved: %s", reason);
    std::fprintf(stderr, "System::IniFile::~IniFile: ini file not saved: %s\n", reason);
}

// CR LF counts as one break, so a pasted Windows line gives one space, not two.
template <class Text>
void replaceLineBreaks(Text& text)
{
    using Char = typename Text::value_type;
    // Compacts in place: out does not run ahead of i, so no character is overwritten before it is
    // read. "a\r\nb\nc" shrinks from 6 characters to the 5 of "a b c".
    size_t out = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const Char c = text[i];
        if (c == Char('\r') || c == Char('\n')) {
            if (c == Char('\r') && i + 1 < text.size() && text[i + 1] == Char('\n'))
                ++i;
            text[out++] = Char(' ');
        } else {
            text[out++] = c;
        }
    }
    text.resize(out);
}

} // namespace

bool IniFile::hasLineBreak(std::string_view text)
{
    // Each entry takes one line of the file, so a CR or LF inside a name or value would split it
    // at the next load.
    return text.find_first_of("\r\n") != std::string_view::npos;
}

bool IniFile::hasLineBreak(std::u16string_view text)
{
    return text.find_first_of(u"\r\n") != std::u16string_view::npos;
}

bool IniFile::cleanLineBreaks(std::string& text, const char* place, std::string_view note)
{
    if (!hasLineBreak(text))
        return false;
    replaceLineBreaks(text);
    // Logged after the replacement, so the quoted text stays on one line. The note is a view
    // without a sure terminator, hence the explicit length.
    Log::warn(place, "text has a line break; it is kept with spaces: \"%s\" %.*s", text.c_str(),
        static_cast<int>(note.size()), note.data());
    return true;
}

bool IniFile::cleanLineBreaks(std::u16string& text, const char* place, std::string_view note)
{
    if (!hasLineBreak(text))
        return false;
    // The UTF-8 copy serves only the warning, which the narrow overload writes. The caller's text
    // is changed directly and does not go through a conversion and back.
    std::string narrow = WideToUtf8(text);
    cleanLineBreaks(narrow, place, note);
    replaceLineBreaks(text);
    return true;
}

// ---- KeyMap ----

namespace {
// Sections up to this size are searched entry by entry; larger ones get a hash index.
constexpr size_t kLinearSearchLimit = 16;
// The first block is small because many sections hold few keys; insert makes later blocks larger.
constexpr uint32_t kFirstBlockEntries = 4;
} // namespace

// Moves one slot on and into the next block when this one is used up. After the last entry block
// is null and slot is 0. The block must not be null on entry.
template <bool kConst>
void IniFile::KeyMap::Iterator<kConst>::advance()
{
    if (++slot >= block->used) {
        block = block->next;
        slot = 0;
    }
}

template <bool kConst>
void IniFile::KeyMap::Iterator<kConst>::skipErased()
{
    // The test against used comes first, since slots beyond it hold no constructed entry. The loop
    // goes on until it reaches a live entry or the end, so runs of erased entries are passed too.
    while (block && (slot >= block->used || map->isErased(&block->entries()[slot])))
        advance();
}

// The member templates are defined in this file, so both forms are instantiated here for the other
// files that iterate.
template class IniFile::KeyMap::Iterator<false>;
template class IniFile::KeyMap::Iterator<true>;

IniFile::KeyMap::~KeyMap() { clear(); }

// Only the ownership of the blocks changes hands. The entries stay where they are, so the pointers
// in erased and the key views in index remain valid. The source is left empty and can be used
// again.
IniFile::KeyMap::KeyMap(KeyMap&& other) noexcept
    : head(std::exchange(other.head, nullptr)), tail(std::exchange(other.tail, nullptr)),
      count(std::exchange(other.count, 0)), erased(std::move(other.erased)), index(std::move(other.index)),
      keyKinds(std::exchange(other.keyKinds, 0))
{
    other.erased.clear();
    other.nextHint.store(0, std::memory_order_relaxed);
}

IniFile::KeyMap& IniFile::KeyMap::operator=(KeyMap&& other) noexcept
{
    // Without this test a self-assignment would free its own entries in clear().
    if (this != &other) {
        clear();
        head = std::exchange(other.head, nullptr);
        tail = std::exchange(other.tail, nullptr);
        count = std::exchange(other.count, 0);
        erased = std::move(other.erased);
        other.erased.clear();
        index = std::move(other.index);
        keyKinds = std::exchange(other.keyKinds, 0);
        other.nextHint.store(0, std::memory_order_relaxed);
    }
    return *this;
}

// Blocks are raw memory with entries constructed in place, so the entries are destroyed by hand
// before the memory is released. Only the first used slots hold entries; erased ones are still
// alive and go here as well. Pointers to values end with this call.
void IniFile::KeyMap::clear()
{
    for (Block* block = head; block;) {
        Block* next = block->next;
        std::destroy_n(block->entries(), block->used);
        ::operator delete(block);
        block = next;
    }
    head = tail = nullptr;
    count = 0;
    erased.clear();
    index.reset();
    keyKinds = 0;
    nextHint.store(0, std::memory_order_relaxed);
}

bool IniFile::KeyMap::isErased(const Entry* entry) const
{
    // A plain search, which stays cheap as long as few entries are erased. The usual case of none
    // costs one test.
    return !erased.empty() && std::find(erased.begin(), erased.end(), entry) != erased.end();
}

IniFile::KeyMap::Entry* IniFile::KeyMap::entryAt(size_t position) const
{
    // Positions count erased entries too. With full blocks of 4, 4 and 8 entries, position 9
    // becomes 5, then 1, which is the second entry of the third block.
    for (Block* block = head; block; block = block->next) {
        if (position < block->used)
            return &block->entries()[position];
        position -= block->used;
    }
    return nullptr;
}

size_t IniFile::KeyMap::positionOf(const Entry* entry) const
{
    size_t position = 0;
    for (Block* block = head; block; block = block->next) {
        const Entry* entries = block->entries();
        if (entry >= entries && entry < entries + block->used)
            return position + size_t(entry - entries);
        position += block->used;
    }
    // Not found: count is one past the last position, and hinted() rejects it.
    return count;
}

IniFile::KeyMap::Entry* IniFile::KeyMap::hinted() const
{
    // Relaxed order is enough because the hint is only a guess: callers compare the key before
    // they use the entry, so an outdated position costs no more than the shortcut.
    const size_t position = nextHint.load(std::memory_order_relaxed);
    if (position >= count)
        return nullptr;
    Entry* entry = entryAt(position);
    return entry && !isErased(entry) ? entry : nullptr;
}

uint64_t IniFile::KeyMap::kindOf(std::string_view key)
{
    // Maps a key to one of 64 bits by its length and its first and last bytes. For "ab" that is 2
    // * 31 + 97 * 7 + 98 = 839, and 839 & 63 is bit 7. Different keys may share a bit, so a set
    // bit means "perhaps present" and a clear one "surely absent".
    const unsigned ends = key.empty() ? 0u : unsigned(uint8_t(key.front())) * 7u + uint8_t(key.back());
    return uint64_t(1) << ((key.size() * 31u + ends) & 63u);
}

IniFile::KeyMap::Entry* IniFile::KeyMap::findEntry(std::string_view key) const
{
    // The cheapest test first: most useful for optional keys, which are often missing. Erasing
    // leaves the bits set, which may cost a needless search but hides no key.
    if (!(keyKinds & kindOf(key)))
        return nullptr;
    if (Entry* next = hinted(); next && std::string_view(next->first) == key) {
        remember(nextHint.load(std::memory_order_relaxed));
        return next;
    }
    // The index holds no erased entries, so a hit needs no isErased test, and a miss is final.
    if (index) {
        auto it = index->find(key);
        if (it == index->end())
            return nullptr;
        remember(positionOf(it->second));
        return it->second;
    }
    // Counts along with the entries, erased ones included, to match the positions of entryAt.
    size_t position = 0;
    for (Block* block = head; block; block = block->next) {
        Entry* entries = block->entries();
        for (uint32_t i = 0; i < block->used; ++i, ++position)
            if (entries[i].first.size() == key.size() && std::string_view(entries[i].first) == key
                && !isErased(&entries[i])) {
                remember(position);
                return &entries[i];
            }
    }
    return nullptr;
}

namespace {
// Whether UTF-8 text spells the same characters as UTF-16 text, without building either.
bool sameText(std::string_view utf8, std::u16string_view wide)
{
    size_t at = 0;
    for (size_t i = 0; i < wide.size(); ++i) {
        uint32_t c = wide[i];
        // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600. The low half is consumed by the increment.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (wide[++i] - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000)
            return false; // a lone surrogate: leave it to the converting lookup
        char bytes[4];
        size_t n = 0;
        if (c < 0x80) {
            bytes[n++] = char(c);
        } else if (c < 0x800) {
            // The code point is encoded as UTF-8 to be compared byte by byte: U+00E9 gives C3 A9.
            bytes[n++] = char(0xC0 | (c >> 6));
            bytes[n++] = char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            bytes[n++] = char(0xE0 | (c >> 12));
            bytes[n++] = char(0x80 | ((c >> 6) & 0x3F));
            bytes[n++] = char(0x80 | (c & 0x3F));
        } else {
            bytes[n++] = char(0xF0 | (c >> 18));
            bytes[n++] = char(0x80 | ((c >> 12) & 0x3F));
            bytes[n++] = char(0x80 | ((c >> 6) & 0x3F));
            bytes[n++] = char(0x80 | (c & 0x3F));
        }
        // at grows only by bytes that matched, so it does not pass the size and the subtraction
        // cannot wrap.
        if (utf8.size() - at < n || utf8.compare(at, n, std::string_view(bytes, n)) != 0)
            return false;
        at += n;
    }
    // Bytes left over mean that the UTF-8 text is longer, as with "ab" against "a".
    return at == utf8.size();
}
} // namespace

const IniFile::VALUE* IniFile::KeyMap::find(std::u16string_view key) const
{
    // Trying the hinted entry first spares the conversion to UTF-8 when it matches. Otherwise the
    // key is converted and takes the full lookup.
    if (Entry* next = hinted(); next && sameText(next->first, key)) {
        remember(nextHint.load(std::memory_order_relaxed));
        return &next->second;
    }
    return find(std::string_view(WideToUtf8(key)));
}

IniFile::VALUE* IniFile::KeyMap::find(std::string_view key)
{
    Entry* entry = findEntry(key);
    return entry ? &entry->second : nullptr;
}

const IniFile::VALUE* IniFile::KeyMap::find(std::string_view key) const
{
    const Entry* entry = findEntry(key);
    return entry ? &entry->second : nullptr;
}

void IniFile::KeyMap::buildIndex()
{
    // The keys are views into the entries' own strings. That works because entries do not move or
    // change their key while the map holds them.
    index = std::make_unique<std::unordered_map<std::string_view, Entry*>>();
    index->reserve(count * 2);
    for (auto& entry : *this)
        index->emplace(std::string_view(entry.first), &entry);
}

std::pair<IniFile::VALUE*, bool> IniFile::KeyMap::insert(std::string_view key, VALUE value)
{
    // An existing key keeps its value and the new one is dropped; callers tell the cases apart by
    // the flag.
    if (VALUE* existing = find(key))
        return {existing, false};
    // The first block has 4 slots and later ones as many as all slots so far, at most 65536: 4, 4,
    // 8, 16 and so on. Existing entries are not copied, so pointers to them stay valid.
    if (!tail || tail->used == tail->capacity) {
        // Each block doubles the room so far: few allocations for large sections too.
        const uint32_t capacity = tail ? uint32_t(std::min<size_t>(count, 1u << 16)) : kFirstBlockEntries;
        // One allocation holds the block header and its entries. The entries are constructed
        // later, one at a time.
        void* memory = ::operator new(sizeof(Block) + capacity * sizeof(Entry));
        Block* block = ::new (memory) Block{nullptr, 0, capacity};
        (tail ? tail->next : head) = block;
        tail = block;
    }
    // used is raised only after the entry is constructed. If construction throws, the slot still
    // counts as free.
    Entry* entry = std::construct_at(tail->entries() + tail->used, std::string(key), std::move(value));
    ++tail->used;
    ++count;
    keyKinds |= kindOf(key);
    // The index is built once, when the 17th slot is taken, and from then on kept up to date by
    // insert and erase. Erased entries count towards that limit, since count is not lowered.
    if (index)
        index->emplace(std::string_view(entry->first), entry);
    else if (count > kLinearSearchLimit)
        buildIndex();
    return {&entry->second, true};
}

// The entry is only marked, not destroyed: its memory and pointers to its value last until
// clear(). Inserting the key again appends a new entry at the end.
bool IniFile::KeyMap::erase(std::string_view key)
{
    Entry* entry = findEntry(key);
    if (!entry)
        return false;
    // The index must forget the entry, because findEntry trusts it without asking isErased, and
    // emplace would otherwise keep the old entry when the key returns.
    if (index)
        index->erase(std::string_view(entry->first));
    erased.push_back(entry);
    return true;
}

// ---- SectionRef ----

IniFile::SectionRef::SectionRef() : sectionName(&emptyName()), keys(&emptyKeyMap()) {}

// Compares addresses, so a section that is present but has no keys still counts as existing.
bool IniFile::SectionRef::exists() const { return keys != &emptyKeyMap(); }

// A missing key and a missing section both give the shared empty value, so the caller cannot tell
// them from an empty text here. Use getValue where the key is required.
const IniFile::VALUE& IniFile::SectionRef::findValue(std::string_view key) const
{
    const VALUE* value = keys->find(key);
    return value ? *value : emptyValue();
}

const IniFile::VALUE& IniFile::SectionRef::getValue(std::string_view key) const
{
    if (const VALUE* value = keys->find(key))
        return *value;
    // The message names the section and the key, so a user can find the spot in the file.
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
        // An exception that leaves a destructor ends the program, so every failure is caught and
        // reported.
        try {
            if (filePath.empty())
                Log::warn("System::IniFile::~IniFile", "ini file has no path to save to.");
            else
                save(filePath);
        } catch (const std::exception& e) {
            reportLostSave(e.what());
        } catch (...) {
            reportLostSave("unknown failure");
        }
    }
}

const IniFile::VALUE& IniFile::emptyValue()
{
    // Returned by reference from lookups, so it has to outlive them; hence the static.
    static const VALUE value;
    return value;
}

// Turns lines into sections and keys. The text may come in pieces: a line cut by the end
// of a piece waits for the rest.
class IniFile::Parser {
public:
    Parser(IniFile& document, bool append, std::u16string displayPath, bool fromFile, bool legacyAnsi)
        : document(document), append(append), displayPath(std::move(displayPath)), fromFile(fromFile),
          legacyAnsi(legacyAnsi)
    {
    }

    void feed(std::string_view piece)
    {
        // Counts the raw text, with line breaks, comments and rejected lines.
        document.textBytes += piece.size();
        size_t at = 0;
        for (;;) {
            const size_t end = piece.find('\n', at);
            if (end == std::string_view::npos) {
                pending.append(piece.substr(at));
                return;
            }
            // A line that lies whole inside the piece is read in place, without a copy. Only a cut
            // line is assembled: with the pieces "a=1\nb=" and "2\n", the "b=" waits in pending
            // and is read as "b=2".
            if (pending.empty()) {
                readLine(piece.substr(at, end - at));
            } else {
                pending.append(piece.substr(at, end - at));
                readLine(pending);
                pending.clear();
            }
            at = end + 1;
        }
    }

    // The last line, when the text does not end with a line break: the document remembers
    // it, since a file the program wrote always ends with one (a file cut short does not).
    void finish()
    {
        if (!pending.empty()) {
            readLine(pending);
            // Taken after readLine, which has counted the line and may have opened a section if
            // the line was a header.
            document.cutLine = lineNumber;
            document.cutSection = current ? current->name : std::string();
        }
        pending.clear();
    }

private:
    static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

    // The order matters: the line end goes first, then the byte-order mark, then legacy text is
    // converted, and only then is the line told apart as comment, header or pair.
    void readLine(std::string_view line)
    {
        ++lineNumber;
        // Only the line end goes; spaces and tabs belong to names and values.
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.remove_suffix(1);
        // Editors that add a UTF-8 byte-order mark would otherwise cost the first header
        // (a project's "[project]") and every key under it.
        if (lineNumber == 1 && line.starts_with(kByteOrderMark))
            line.remove_prefix(kByteOrderMark.size());
        if (legacyAnsi && fromFile) {
            // Stored in a member because line is only a view and must stay valid for the rest of
            // the method.
            converted = legacyToUtf8(line);
            line = converted;
        }
        // Comments and blank lines are not kept, so save() does not write them back. A ";" after a
        // space does not begin a comment.
        if (line.empty() || line[0] == ';')
            return;

        // Tested before the search for "=", so "[a=b]" is a header. "[a] " with a trailing space
        // is not one, since spaces are kept.
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            // A repeated header reopens its section.
            current = &document.openSection(line.substr(1, line.size() - 2));
            return;
        }

        // The first "=" divides the line: "k=a=b" has the key "k" and the value "a=b". A line
        // without one, before any header or under "[]" is reported and skipped, and reading goes
        // on.
        size_t equals = line.find('=');
        if (equals == std::string_view::npos || !current || current->name.empty()) {
            if (fromFile)
                Log::warn("System::IniFile::loadFile", "ini file line illegal format. file=%s(line %d)",
                    WideToUtf8(displayPath).c_str(), lineNumber);
            else
                Log::warn("System::IniFile::loadMemory", "illegal format. line=%d", lineNumber);
            return;
        }

        std::string_view key = line.substr(0, equals);
        auto [value, inserted] =
            current->keys.insert(key, VALUE(std::string(line.substr(equals + 1)), &document, lineNumber));
        // Only a new value takes this file as its source; one that was already there keeps the
        // file it came from.
        if (inserted)
            value->source = source;
        // When appending, keys that are already set are expected, so they win without a warning.
        if (!inserted && !append) {
            // The first value wins; the later one is dropped.
            if (fromFile)
                Log::warn("System::IniFile::loadFile", "ini file parameter duplicate key? %s",
                    WideToUtf8(value->getErrorContext(lineNumber)).c_str());
            else
                Log::warn("System::IniFile::loadMemory", "parameter duplicate key? line=%d", lineNumber);
        }
    }

    IniFile& document;
    const bool append;
    const std::u16string displayPath;
    const bool fromFile;
    const bool legacyAnsi;
    // Null until the first header, and kept across pieces so that a section may span them.
    Section* current = nullptr;

public:
    int source = 0; // what the values read are marked with: the file they come from

private:
    std::string converted;
    std::string pending;
    int lineNumber = 0;
};

bool IniFile::loadFile(const std::u16string& path, bool append, bool legacyAnsi, uint64_t limit)
{
    const std::u16string expanded = FileName::expand(path);
    if (!append) {
        // clear() leaves filePath alone. The path is set before reading, so a document whose file
        // is missing still knows where to save.
        clear();
        filePath = expanded;
    }
    Parser parser(*this, append, path, true, legacyAnsi);
    if (append && expanded != filePath) {
        // Values from this file name it in their errors, not the document's own file.
        addedPaths.push_back(expanded);
        // 0 stands for the document's own file and n for addedPaths[n - 1], so the first added
        // file is marked 1.
        parser.source = int(addedPaths.size());
    }
    bool read = false;
    int error = 0;
    if (append) {
        // Added to a document in use: read whole first, so a failed read adds nothing.
        std::string bytes;
        read = File::readBytes(expanded, bytes, limit);
        error = errno;
        if (read)
            parser.feed(bytes);
    } else {
        // Projects run to megabytes: pieces spare a buffer of the file's size. A read that
        // fails part-way leaves the document empty, as one that fails at once.
        read = File::readPieces(expanded, [&parser](std::string_view piece) { parser.feed(piece); }, {}, limit);
        // Saved at once, because clear() and the parser may change errno before it is judged
        // below.
        error = errno;
        if (!read)
            clear();
    }
    if (!read) {
        // A missing file is an empty document, not an error.
        errno = error;
        // ENOTDIR means that a parent in the path is not a folder, so the file cannot exist
        // either. Other failures, such as EFBIG for a file over the limit, return false with errno
        // restored for the caller.
        return error == ENOENT || error == ENOTDIR;
    }
    parser.finish();
    Log::verbose("System::IniFile::loadFile", "load ini file : %s (section=%d)", WideToUtf8(expanded).c_str(),
        static_cast<int>(sections.size()));
    return true;
}

void IniFile::loadMemory(std::string_view text)
{
    // Does not clear the document: text loaded into one that has content adds to it, and values
    // already present win, with a warning.
    Parser parser(*this, false, std::u16string(), false, false);
    parser.feed(text);
    parser.finish();
}

void IniFile::save(const std::u16string& path) const
{
    // If a write throws, the writer is destroyed without finish(), and the old file stays in
    // place.
    Save writer(path);
    forEachSection([&writer](const Section& section) {
        writer.writeSection(section.name);
        for (const auto& [key, value] : section.keys)
            writer.writeValue(key, std::string_view(value.text));
    });
    writer.finish();
}

IniFile::SectionRef IniFile::getSection(std::string_view name)
{
    // Unlike openSection, this does not create a missing section; the caller gets a reference
    // whose exists() is false.
    Section* section = sections.find(name);
    if (!section)
        return SectionRef();
    return SectionRef(&section->name, &section->keys);
}

IniFile::SectionRef IniFile::getIndexedSection(std::string_view name, int index)
{
    char text[64];
    // "layer" with index 2 looks up "layer.2". The name is a view, so its length is passed, and
    // snprintf holds the result to 63 bytes, which may cut a UTF-8 character in two.
    std::snprintf(text, sizeof text, "%.*s.%d", static_cast<int>(std::min<size_t>(name.size(), sizeof text)),
        name.data(), index);
    std::string formatted(text);
    cutUtf8(formatted, 63);
    return getSection(formatted);
}

bool IniFile::hasSection(std::string_view name) const { return sections.find(name) != nullptr; }

IniFile::Section& IniFile::openSection(std::string_view name)
{
    if (Section* section = sections.find(name))
        return *section;
    return sections.append(name);
}

IniFile::VALUE& IniFile::getOrCreateValue(std::string_view section, std::string_view key)
{
    return *openSection(section).keys.insert(key, VALUE(std::string(), this, 0)).first;
}

bool IniFile::removeSection(std::string_view name)
{
    Section* section = sections.remove(name);
    if (!section)
        return false;
    // The section's values are destroyed here, so pointers to them must not be used afterwards.
    section->keys.clear();
    return true;
}

// Path and save setting stay as they are, so a cleared document that saves itself will write an
// empty file.
void IniFile::clear()
{
    sections.clear();
    addedPaths.clear();
    textBytes = 0;
    cutLine = 0;
    cutSection.clear();
}

std::vector<std::string> IniFile::sectionNames() const
{
    // The names are copied, so the caller may add or remove sections while going through them.
    std::vector<std::string> names;
    names.reserve(sections.size());
    forEachSection([&names](const Section& section) { names.push_back(section.name); });
    return names;
}

// ---- Save ----

IniFile::Save::Save(const std::u16string& path)
{
    // The path is expanded here only for the log; File::open expands it itself.
    Log::verbose("System::IniFile::Save::Save", "saveFile : %s", WideToUtf8(FileName::expand(path)).c_str());
    file.open(path, File::kWrite);
}

// Without a file the lines just gather in the buffer: writeValue does not flush them and finish()
// returns at once.
IniFile::Save::Save() = default;

IniFile::Save::~Save()
{
    // Without finish() the temporary file goes and the target stays as it was.
    file.close();
}

void IniFile::Save::writeSection(std::string_view name)
{
    // Remembered for the warnings of writeValue, which name the section a bad key or value belongs
    // to.
    section = name;
    if (hasLineBreak(name))
        cleanLineBreaks(section, "System::IniFile::Save::writeSection", "(section) file=" + WideToUtf8(file.path()));
    buffer += '[';
    buffer += section;
    buffer += "]\r\n";
}

void IniFile::Save::writeValue(std::string_view key, std::string_view text)
{
    // Copies are made only when there is something to clean. The call below gets texts without
    // line breaks, so it goes no deeper than one level.
    if (hasLineBreak(key) || hasLineBreak(text)) {
        std::string cleanKey(key);
        std::string cleanText(text);
        const std::string where = "file=" + WideToUtf8(file.path()) + " section=" + section;
        cleanLineBreaks(cleanKey, "System::IniFile::Save::writeValue", "(key) " + where);
        cleanLineBreaks(cleanText, "System::IniFile::Save::writeValue", where + " key=" + cleanKey);
        writeValue(cleanKey, std::string_view(cleanText));
        return;
    }
    buffer += key;
    buffer += '=';
    buffer += text;
    buffer += "\r\n";
    // Large documents (projects) go out in pieces.
    if (file.isOpen() && buffer.size() >= (1u << 20)) {
        // Flushed from 1 MiB on. The bytes go to the temporary file, so the target is still
        // unchanged.
        file.write(buffer);
        buffer.clear();
    }
}

void IniFile::Save::writeValue(std::string_view key, std::u16string_view text)
{
    // The converted text lives until the call returns, which is long enough since the buffer takes
    // a copy.
    writeValue(key, std::string_view(WideToUtf8(text)));
}

void IniFile::Save::finish()
{
    if (!file.isOpen())
        return;
    // The rest of the buffer must be written before commit(), which puts the file in place of the
    // target.
    file.write(buffer);
    buffer.clear();
    file.commit();
}

} // namespace System
