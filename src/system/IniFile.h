#pragma once
// The reader and writer behind every text file of the program: a document of named
// sections, each a set of keys with UTF-8 text values. Sections and keys keep the order
// in which they were first read or created, and a whole-document save writes them in
// that order (CR LF line ends, no byte-order mark).
#include <array>
#include <atomic>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "system/File.h"
#include "system/IniSectionTable.h"

namespace System {

class IniFile {
public:
    class VALUE {
    public:
        VALUE() = default;
        VALUE(std::string text, IniFile* owner, int line, const VALUE* parent = nullptr)
            : text(std::move(text)), owner(owner), parent(parent), line(line) {}

        std::string text;
        IniFile* owner = nullptr;
        const VALUE* parent = nullptr;
        int line = 0;
        int source = 0; // 0: the document's file; n: the n-th file added to it (named in errors)

        // With a default: an empty text gives the default. In a forgiving document a text
        // that is no number (or no finite one) gives it as well, with a warning naming the
        // file and the key; elsewhere it throws the conversion error.
        int toInt() const;
        int toInt(int defaultValue) const;
        float toFloat() const;
        float toFloat(float defaultValue) const;
        double toDouble() const;
        std::u16string toString() const;
        std::u16string toString(const std::u16string& defaultValue) const;
        std::array<float, 4> toRGBA() const;
        // One colour of six or eight hexadecimal digits (spaces around them ignored), as
        // toRGBA reads it; false when the text is none.
        static bool readRGBA(std::string_view text, std::array<float, 4>& rgba);
        std::vector<VALUE> split(std::string_view separators) const;

        // Values are single lines: a line break in the text becomes a space (with a warning).
        void setText(std::string_view utf8);
        void setWide(std::u16string_view wide);

        // "file=PATH(line N) section=S key=K", or empty for a value without owner.
        std::u16string getErrorContext(int atLine = 0) const;
        // Logs at WARN under place that the value was not taken (why) and the default is.
        void warnDefaultUsed(const char* place, std::string_view why, std::string_view defaultText) const;
        // The text of that warning.
        std::string defaultUsedText(std::string_view why, std::string_view defaultText) const;
    };

    // Keys of one section in insertion order; VALUE addresses stay stable. Entries sit in
    // a chain of blocks that never move (projects hold tens of thousands of small
    // sections, so one allocation per key would dominate loading); small sections are
    // searched in place, large ones through a hash index. Readers mostly ask for keys in
    // the order they were written, so the key after the last one found is tried first.
    class KeyMap {
    public:
        using Entry = std::pair<const std::string, VALUE>;

    private:
        struct Block {
            Block* next;
            uint32_t used;
            uint32_t capacity;
            Entry* entries() { return reinterpret_cast<Entry*>(this + 1); }
        };
        static_assert(sizeof(Block) % alignof(Entry) == 0);

    public:
        template <bool kConst>
        class Iterator {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = Entry;
            using difference_type = std::ptrdiff_t;
            using reference = std::conditional_t<kConst, const Entry&, Entry&>;
            using pointer = std::conditional_t<kConst, const Entry*, Entry*>;
            Iterator() = default;
            reference operator*() const { return block->entries()[slot]; }
            pointer operator->() const { return &block->entries()[slot]; }
            Iterator& operator++() { advance(); skipErased(); return *this; }
            Iterator operator++(int) { Iterator old = *this; ++*this; return old; }
            bool operator==(const Iterator& other) const { return block == other.block && slot == other.slot; }
        private:
            friend class KeyMap;
            Iterator(const KeyMap* map, Block* block) : map(map), block(block) { skipErased(); }
            void advance();
            void skipErased();
            const KeyMap* map = nullptr;
            Block* block = nullptr;
            uint32_t slot = 0;
        };
        using iterator = Iterator<false>;
        using const_iterator = Iterator<true>;

        KeyMap() = default;
        ~KeyMap();
        KeyMap(KeyMap&& other) noexcept;
        KeyMap& operator=(KeyMap&& other) noexcept;
        KeyMap(const KeyMap&) = delete;
        KeyMap& operator=(const KeyMap&) = delete;

        VALUE* find(std::string_view key);
        const VALUE* find(std::string_view key) const;
        // The same for a key given as UTF-16 (effect item names), without converting it
        // when the key is the one after the last found.
        const VALUE* find(std::u16string_view key) const;
        // Inserts when missing; returns the value and whether it was inserted.
        std::pair<VALUE*, bool> insert(std::string_view key, VALUE value);
        bool erase(std::string_view key);
        size_t size() const { return count - erased.size(); }
        bool empty() const { return size() == 0; }
        iterator begin() { return iterator(this, head); }
        iterator end() { return iterator(); }
        const_iterator begin() const { return const_iterator(this, head); }
        const_iterator end() const { return const_iterator(); }
        void clear();

    private:
        Entry* findEntry(std::string_view key) const;
        bool isErased(const Entry* entry) const;
        void buildIndex();
        // The entry at a position in insertion order (erased ones counted), or null.
        Entry* entryAt(size_t position) const;
        size_t positionOf(const Entry* entry) const;
        // The entry after the last one found, when it is live.
        Entry* hinted() const;
        void remember(size_t position) const { nextHint.store(uint32_t(position + 1), std::memory_order_relaxed); }

        Block* head = nullptr;
        Block* tail = nullptr;
        size_t count = 0; // entries made, erased ones included
        // Erased entries stay in their block (other addresses must not move) until clear().
        std::vector<const Entry*> erased;
        std::unique_ptr<std::unordered_map<std::string_view, Entry*>> index;
        // Only a guess, checked before use: threads reading one document may race on it.
        mutable std::atomic<uint32_t> nextHint{0};
        // One bit per kind of key present (length and end bytes): most lookups of a key
        // that is absent (optional flags) end here without a walk.
        uint64_t keyKinds = 0;
        static uint64_t kindOf(std::string_view key);
    };

    class SectionRef {
    public:
        SectionRef(); // the shared empty section
        SectionRef(const std::string* name, KeyMap* keys) : sectionName(name), keys(keys) {}
        const std::string& name() const { return *sectionName; }
        bool exists() const;
        // The shared empty value when the key is missing.
        const VALUE& findValue(std::string_view key) const;
        // Throws "ini file parameter undefined." when the key is missing.
        const VALUE& getValue(std::string_view key) const;
        std::u16string getErrorContext(std::string_view key) const;
        const KeyMap& keyMap() const { return *keys; }
        KeyMap& keyMap() { return *keys; }
    private:
        const std::string* sectionName;
        KeyMap* keys;
    };

    // Streams sections and keys in the caller's order to a file, written atomically:
    // finish() renames the temporary file over the target; without it the target stays
    // as it was. A CR or LF in a section name, key or value is written as a space, with a
    // warning: one bad value must not cost the whole file.
    class Save {
    public:
        explicit Save(const std::u16string& path);
        // Into memory: nothing is written; text() holds the document.
        Save();
        ~Save();
        const std::string& text() const { return buffer; }
        void writeSection(std::string_view name);
        void writeValue(std::string_view key, std::string_view text);
        void writeValue(std::string_view key, std::u16string_view text);
        void finish();
    private:
        File file;
        std::string buffer;
        std::string section; // named in the warnings
    };

    IniFile() = default;
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    // A missing file is not an error: nothing is read (without append the document is then
    // empty and bound to the path). False when the file is there but could not be read, or
    // not to its end (errno says why); the document then holds nothing of it. A file of
    // more than limit bytes is not read (EFBIG).
    bool loadFile(const std::u16string& path, bool append = false, bool legacyAnsi = false,
        uint64_t limit = UINT64_MAX);
    void loadMemory(std::string_view text);
    // Writes the whole document atomically; line breaks are written as the Save writer
    // does. Throws the File errors.
    void save(const std::u16string& path) const;

    SectionRef getSection(std::string_view name);
    SectionRef getIndexedSection(std::string_view name, int index); // "name.index"
    bool hasSection(std::string_view name) const;
    // Creates the section and an empty value (line 0) when missing.
    VALUE& getOrCreateValue(std::string_view section, std::string_view key);
    bool removeSection(std::string_view name);
    void clear();

    // Section names in order.
    std::vector<std::string> sectionNames() const;
    size_t sectionCount() const { return sections.size(); }
    // The bytes of text read into the document since it was last cleared: readers that
    // build from a document bound what they make by it.
    size_t textSize() const { return textBytes; }
    // The number of the last line read when the text did not end with a line break (0 when
    // it did), and the section that line fell in: where a file cut short lost its rest.
    int unfinishedLine() const { return cutLine; }
    const std::string& unfinishedSection() const { return cutSection; }

    const std::u16string& path() const { return filePath; }
    void setSaveAtDestruction(bool on) { saveAtDestruction = on; }
    // Unbinds the document from its file: nothing is written to it any more.
    void detachFile()
    {
        filePath.clear();
        saveAtDestruction = false;
    }
    bool getSaveAtDestruction() const { return saveAtDestruction; }
    // The user's settings are edited by hand: one bad value there must cost that value
    // only, never the start. Values of a forgiving document fall back to their defaults
    // where others throw (VALUE::toInt and toFloat with a default).
    void setForgiving(bool on) { forgiving = on; }
    bool isForgiving() const { return forgiving; }

    static const VALUE& emptyValue();

    // Every name and value of these files is one line. cleanLineBreaks turns each CR, LF or
    // CR LF inside a text into one space and, when it changed something, logs a warning
    // under `place` with `note` (what the text is); true when it changed something.
    static bool hasLineBreak(std::string_view text);
    static bool hasLineBreak(std::u16string_view text);
    static bool cleanLineBreaks(std::string& text, const char* place, std::string_view note);
    static bool cleanLineBreaks(std::u16string& text, const char* place, std::string_view note);

private:
    class Parser;
    struct Section {
        std::string name;
        KeyMap keys;
        bool removed = false;
    };
    // The section of that name, created at the end when missing.
    Section& openSection(std::string_view name);
    // Every section not removed, in order.
    template <class F>
    void forEachSection(F&& visit) const
    {
        for (size_t i = 0; i < sections.madeCount(); ++i)
            if (const Section& section = sections.at(i); !section.removed)
                visit(section);
    }

    IniSectionTable<Section> sections;
    size_t textBytes = 0;
    int cutLine = 0;
    std::string cutSection;
    std::u16string filePath;
    std::vector<std::u16string> addedPaths; // the files loaded into the document after its own
    bool saveAtDestruction = false;
    bool forgiving = false;
};

} // namespace System
