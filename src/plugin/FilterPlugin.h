#pragma once
// One loaded filter plugin: a copy of its table, its name and texts, the kind of effect it
// makes, and a snapshot of its parameter records taken when it registered. Effects of the
// plugin build their items from that snapshot, never from the records themselves: the host
// writes every record's value before each processing call, so the records hold whatever the
// last render handed over, not the plugin's defaults.
//
// The records are shared by every effect instance of the plugin and by its video and audio
// calls, which run on two workers; the record lock is held from filling them to the end of
// the call that reads them.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "effect/EffectItemSelect.h"
#include "plugin/PluginLibrary.h"
#include "tarvok2_plugin.h"

namespace Plugin {

class FilterPlugin {
public:
    enum class ItemType : uint8_t { Track, Check, Color, Select, File, Data };

    // One parameter record as the plugin declared it at registration.
    struct ItemDefault {
        ItemType type = ItemType::Track;
        void* record = nullptr; // the plugin's record, written before every call
        std::u16string name;
        double value = 0;
        double minimum = 0;
        double maximum = 0;
        double step = 1;
        std::shared_ptr<const Effect::EffectItemSelect::SharedList> choices;
        std::u16string path;    // file: default path, variables expanded
        std::u16string filter;  // file: dialog filter
        std::vector<uint8_t> bytes; // data: initial bytes
    };

    // library: the library whose code the table runs (the general plugin that registered
    // it), kept loaded as long as the plugin; none for tables of the program itself.
    FilterPlugin(const FILTER_PLUGIN_TABLE* table, PluginLibraryRef library);
    // Loads the library at path and takes its table.
    explicit FilterPlugin(const TrustedFile& file);
    ~FilterPlugin();
    FilterPlugin(const FilterPlugin&) = delete;
    FilterPlugin& operator=(const FilterPlugin&) = delete;

    const std::u16string& getName() const { return name; }
    const std::u16string& getInformation() const { return information; }
    // The table's category, or empty when it gave none.
    const std::u16string& getCategory() const { return category; }
    uint8_t getEffectKind() const { return effectKind; }
    uint8_t getMediaKind() const { return mediaKind; }
    const FILTER_PLUGIN_TABLE& getTable() const { return table; }
    const std::vector<ItemDefault>& getItems() const { return items; }
    std::mutex& recordLock() { return records; }

    // After a fault inside the plugin its code is not run again in this session; the first
    // fault is shown to the user, later calls pass their input on.
    bool isDisabled() const { return disabled.load() || (library && library->isDisabled()); }
    PluginLibrary* getLibrary() const { return library.get(); }
    // Marks the plugin faulted; true for the first fault (the one to show).
    bool disable();
    // True once: the first call skipped after the fault (the one to log).
    bool firstSkip() { return !skipped.exchange(true); }

private:
    void initializeFilterPlugin(const FILTER_PLUGIN_TABLE* source);
    void takeItems();
    // What the guarded steps name the plugin by: its library, else its name.
    const std::u16string& label() const { return library ? library->path() : name; }

    PluginLibraryRef library;
    FILTER_PLUGIN_TABLE table{};
    std::u16string name;
    std::u16string information;
    std::u16string category;
    uint8_t effectKind = 3;
    uint8_t mediaKind = 1;
    std::vector<ItemDefault> items;
    std::mutex records;
    std::atomic<bool> disabled{false};
    std::atomic<bool> skipped{false};
};

} // namespace Plugin
