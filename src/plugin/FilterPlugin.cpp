/*
 * Turns a plugin's filter table into checked data the program owns. Both constructors set the
 * library first and then run the same initialization, which copies the table, its texts and its
 * parameter records, and afterwards derives the effect and media kinds from the flags. Texts,
 * choices and initial bytes are copied, but each item also keeps the address of the plugin's
 * record, because values are written there before later calls. Any failed check throws, so a
 * constructed object has a name, a media flag and the processing function for each medium it
 * claims.
 */
#include "plugin/FilterPlugin.h"

#include <cstring>
#include <string_view>

#include "plugin/PluginTableText.h"
#include "system/Exception.h"
#include "system/FileName.h"
#include "system/Text.h"

namespace Plugin {
namespace {

constexpr const char* kInitializePlace = "Plugin::FilterPlugin::initializeFilterPlugin";
// The item and choice lists have no length field and end at a null entry, so these limits stop a
// walk over a list that has no end mark. Exactly 1024 entries pass; a 1025th throws.
constexpr size_t kMaxItems = 1024;
constexpr size_t kMaxChoices = 1024;
constexpr int32_t kMaxDataSize = 1024;

struct ItemTypeName {
    std::u16string_view text;
    FilterPlugin::ItemType type;
};
constexpr ItemTypeName kItemTypes[] = {
    {u"track", FilterPlugin::ItemType::Track},   {u"check", FilterPlugin::ItemType::Check},
    {u"color", FilterPlugin::ItemType::Color},   {u"select", FilterPlugin::ItemType::Select},
    {u"file", FilterPlugin::ItemType::File},     {u"data", FilterPlugin::ItemType::Data},
};

// Every item record starts with these two texts.
struct ItemHead {
    const char16_t* type;
    const char16_t* name;
};

// takeItems relies on this not returning: it dereferences the matched type right after the check
// that calls it.
[[noreturn]] void invalidItem(const char* message, const std::u16string& name)
{
    throw System::Exception::make("Plugin::FilterPluginEffect::FilterPluginEffect", message,
        System::WideToUtf8(name).c_str());
}

} // namespace

// The library member has to be set before the body runs, since label() and the guarded copies use
// it.
FilterPlugin::FilterPlugin(const FILTER_PLUGIN_TABLE* source, PluginLibraryRef owner) : library(std::move(owner))
{
    initializeFilterPlugin(source);
}

FilterPlugin::FilterPlugin(const TrustedFile& file)
    : library(PluginLibrary::load(file, "Plugin::FilterPlugin::FilterPlugin", "Plugin::FilterPlugin::~FilterPlugin"))
{
    initializeFilterPlugin(library->getTable<FILTER_PLUGIN_TABLE>("GetFilterPluginTable",
        "(FILTER_PLUGIN_TABLE* (*)())proc", "Plugin::FilterPlugin::FilterPlugin"));
}

FilterPlugin::~FilterPlugin() = default;

// The exchange is atomic, so when the video and audio workers fault at the same time just one of
// them gets true.
bool FilterPlugin::disable() { return !disabled.exchange(true); }

void FilterPlugin::initializeFilterPlugin(const FILTER_PLUGIN_TABLE* source)
{
    if (!source)
        throw System::Exception::make(kInitializePlace, "filter plugin table not found");
    // The copy and every text and record it points to are read under the guard: a table
    // that points into nowhere is a failure of the plugin, not of the program.
    copyPluginRecord(&table, source, sizeof(table), kInitializePlace, label(), library.get());
    // The name is copied first because label() falls back on it for a table without a library; the
    // steps after this one can then name the plugin.
    name = copyPluginText(table.name, kInitializePlace, label(), library.get());
    information = copyPluginText(table.information, kInitializePlace, label(), library.get());
    category = copyPluginText(table.category, kInitializePlace, label(), library.get());
    callPluginFunction([&] { takeItems(); }, "memcpy", kInitializePlace, label(), library.get());
    TableText::checkName(name, kInitializePlace);
    // Bit 1 claims video and bit 2 claims audio. At least one must be set, and each one set needs
    // its function, so callers can use the function pointer that matches the media kind without
    // testing it.
    if (!(table.flag & (1 | 2)))
        throw System::Exception::make(kInitializePlace, "invalid filter plugin flag");
    if ((table.flag & 1) && !table.func_proc_video)
        throw System::Exception::make(kInitializePlace, "func_proc_video not found");
    if ((table.flag & 2) && !table.func_proc_audio)
        throw System::Exception::make(kInitializePlace, "func_proc_audio not found");
    // Bit 4 selects effect kind 1 instead of 3. Flags 3 give effect kind 3 and media kind 3, flags
    // 5 give 1 and 1, and flags 6 give 1 and 2.
    effectKind = (table.flag & 4) ? 1 : 3;
    mediaKind = (table.flag & 1) && (table.flag & 2) ? 3 : (table.flag & 1) ? 1 : 2;
}

// Builds the snapshot in the order of the table. That order matters later: effects pair their
// items with these entries by index. It runs inside the guard because it reads the records
// directly.
void FilterPlugin::takeItems()
{
    items.clear();
    if (!table.items)
        return;
    for (size_t i = 0; table.items[i]; ++i) {
        if (i == kMaxItems)
            throw System::Exception::make(kInitializePlace, "too many items");
        void* record = table.items[i];
        const auto* head = static_cast<const ItemHead*>(record);
        ItemDefault item;
        item.record = record;
        item.name = copyPluginText(head->name, kInitializePlace, label(), library.get());
        // The type text decides which struct the record is cast to below, so an unknown text must
        // be refused before anything past the common head is read.
        const std::u16string type = copyPluginText(head->type, kInitializePlace, label(), library.get());
        const ItemTypeName* known = nullptr;
        for (const ItemTypeName& entry : kItemTypes)
            if (type == entry.text)
                known = &entry;
        if (!known)
            invalidItem("invalid item type", item.name);
        if (item.name.empty())
            invalidItem("invalid item name", item.name);
        item.type = known->type;
        switch (item.type) {
        case ItemType::Track: {
            const auto* track = static_cast<const FILTER_TRACK_ITEM*>(record);
            item.value = track->value;
            item.minimum = track->minimum;
            item.maximum = track->maximum;
            item.step = track->step;
            break;
        }
        case ItemType::Check: item.value = static_cast<const FILTER_CHECK_ITEM*>(record)->value ? 1 : 0; break;
        // Keeps the low 24 bits, so 0xFF112233 becomes 0x112233.
        case ItemType::Color: item.value = static_cast<const FILTER_COLOR_ITEM*>(record)->value & 0xFFFFFF; break;
        case ItemType::Select: {
            const auto* select = static_cast<const FILTER_SELECT_ITEM*>(record);
            item.value = select->value;
            // The names live in the list's own storage; the plugin's texts are not kept.
            std::vector<std::pair<int32_t, std::u16string>> entries;
            // A null list gives no choices. The entries are gathered first so that their number is
            // known before the storage is reserved.
            for (size_t k = 0; select->choices && select->choices[k].name; ++k) {
                if (k == kMaxChoices)
                    invalidItem("too many choices", item.name);
                entries.emplace_back(select->choices[k].value,
                    copyPluginText(select->choices[k].name, kInitializePlace, label(), library.get()));
            }
            // The list names point into its own storage, reserved up front so they stay put.
            struct OwnedList : Effect::EffectItemSelect::SharedList {
                std::vector<std::u16string> texts;
            };
            auto list = std::make_shared<OwnedList>();
            list->texts.reserve(entries.size());
            for (auto& [value, text] : entries) {
                // The text is stored before its address is taken. A short string may hold its
                // characters inside the object, so a move after add() would leave the list with a
                // dangling pointer.
                list->texts.push_back(std::move(text));
                list->add(value, list->texts.back().c_str());
            }
            item.choices = std::move(list);
            break;
        }
        case ItemType::File: {
            const auto* file = static_cast<const FILTER_FILE_ITEM*>(record);
            item.path = System::FileName::expand(copyPluginText(file->value, kInitializePlace, label(), library.get()));
            item.filter = TableText::copyFilter(file->filter, kInitializePlace, label(), library.get());
            break;
        }
        case ItemType::Data: {
            const auto* data = static_cast<const FILTER_DATA_ITEM*>(record);
            if (data->size < 0 || data->size > kMaxDataSize)
                throw System::Exception::make("Effect::EffectItemData::EffectItemData", "invalid data size",
                    System::WideToUtf8(item.name).c_str());
            // The size is kept even without initial data: size 16 with a null value gives 16 zero
            // bytes.
            item.bytes.assign(size_t(data->size), 0);
            if (data->value && data->size > 0)
                std::memcpy(item.bytes.data(), data->value, size_t(data->size));
            break;
        }
        }
        items.push_back(std::move(item));
    }
}

} // namespace Plugin

