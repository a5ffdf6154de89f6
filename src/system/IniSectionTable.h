#pragma once
// The sections of an INI document in the order they were made. Entries sit in chunks that
// never move (callers keep section references while more are added); a removed entry
// stays in place, marked, until clear(). Names are found through an open-addressing table
// of (hash, entry) slots: a project has tens of thousands of sections, and a node-based
// map spent most of its time on cache misses. A lookup touches one or two slots and,
// only on a hash match, the entry's name.
//
// Entry needs a std::string `name` and a bool `removed`, and must be default-constructible.
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace System {

template <class Entry>
class IniSectionTable {
public:
    IniSectionTable() = default;
    IniSectionTable(const IniSectionTable&) = delete;
    IniSectionTable& operator=(const IniSectionTable&) = delete;

    Entry* find(std::string_view name) const
    {
        if (probes.empty())
            return nullptr;
        const size_t hash = hashOf(name);
        for (size_t i = hash & mask();; i = (i + 1) & mask()) {
            const Slot& slot = probes[i];
            if (!slot.entry)
                return nullptr;
            if (slot.hash == hash && slot.entry->name == name)
                return slot.entry;
        }
    }

    // A new entry at the end; the caller has checked that the name is not present.
    Entry& append(std::string_view name)
    {
        if (made == chunks.size() * kChunk)
            chunks.push_back(std::make_unique<Entry[]>(kChunk));
        Entry& entry = chunks[made / kChunk][made % kChunk];
        ++made;
        entry.name = name;
        if ((live + 1) * 2 > probes.size())
            rehash(probes.empty() ? 64 : probes.size() * 2);
        place(Slot{hashOf(entry.name), &entry});
        ++live;
        return entry;
    }

    // Marks the entry removed and forgets its name; null when there is no such entry.
    Entry* remove(std::string_view name)
    {
        if (probes.empty())
            return nullptr;
        const size_t hash = hashOf(name);
        size_t i = hash & mask();
        for (;; i = (i + 1) & mask()) {
            if (!probes[i].entry)
                return nullptr;
            if (probes[i].hash == hash && probes[i].entry->name == name)
                break;
        }
        Entry* entry = probes[i].entry;
        entry->removed = true;
        --live;
        // Backward-shift deletion: later probes of the same run move up so that no probe
        // sequence is broken by the hole.
        for (size_t j = (i + 1) & mask(); probes[j].entry; j = (j + 1) & mask()) {
            const size_t home = probes[j].hash & mask();
            const bool stays = i <= j ? (home > i && home <= j) : (home > i || home <= j);
            if (!stays) {
                probes[i] = probes[j];
                i = j;
            }
        }
        probes[i] = Slot{};
        return entry;
    }

    void clear()
    {
        chunks.clear();
        probes.clear();
        made = 0;
        live = 0;
    }

    // Entries not removed.
    size_t size() const { return live; }

    // Every entry in order, removed ones included (callers skip them).
    size_t madeCount() const { return made; }
    Entry& at(size_t i) const { return chunks[i / kChunk][i % kChunk]; }

private:
    static constexpr size_t kChunk = 64;
    struct Slot {
        size_t hash = 0;
        Entry* entry = nullptr;
    };

    static size_t hashOf(std::string_view name) { return std::hash<std::string_view>{}(name); }
    size_t mask() const { return probes.size() - 1; }

    void place(Slot slot)
    {
        size_t i = slot.hash & mask();
        while (probes[i].entry)
            i = (i + 1) & mask();
        probes[i] = slot;
    }

    void rehash(size_t size)
    {
        std::vector<Slot> old(size);
        old.swap(probes);
        for (const Slot& slot : old)
            if (slot.entry)
                place(slot);
    }

    std::vector<std::unique_ptr<Entry[]>> chunks;
    size_t made = 0;
    size_t live = 0;
    std::vector<Slot> probes; // a power of two in size, at most half full
};

} // namespace System
