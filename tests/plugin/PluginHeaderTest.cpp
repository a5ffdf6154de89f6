// The plugin interface header as plugins see it: the same layout from a C11 and a C++20
// compiler, and the record sizes that plugins written for the format rely on.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "plugin/sdk/HeaderLayout.h"
#include "tarvok2_plugin.h"

namespace {

// Goes through headerLayoutC, so the values are the ones the C compiler computed, not this
// translation unit. Keying by name makes the comparison independent of the order of the C table; a
// name listed twice would keep only its last value.
std::map<std::string, size_t> layoutOfC()
{
    size_t count = 0;
    const HeaderLayoutEntry* entries = headerLayoutC(&count);
    std::map<std::string, size_t> out;
    for (size_t i = 0; i < count; ++i)
        out[entries[i].name] = entries[i].value;
    return out;
}

// The stringised type name becomes the map key, so it has to be spelled exactly as in the C table.
#define CXX_ENTRY(type) {#type, sizeof(type)}

TEST(PluginHeader, CAndCxxAgreeOnEveryRecord)
{
    // Besides the record sizes the map holds three member offsets and one constant. An offset
    // catches members that changed places while the size of the record stayed the same.
    const std::map<std::string, size_t> cxx = {
        CXX_ENTRY(HOST_APP_TABLE), CXX_ENTRY(EDIT_SECTION), CXX_ENTRY(EDIT_SCENE_INFO), CXX_ENTRY(EDIT_ACCESS),
        CXX_ENTRY(OBJECT_PLACEMENT), CXX_ENTRY(PROJECT_FILE), CXX_ENTRY(LOG_HANDLE), CXX_ENTRY(FILTER_PLUGIN_TABLE),
        CXX_ENTRY(FILTER_OBJECT_INFO), CXX_ENTRY(FILTER_SCENE_INFO), CXX_ENTRY(FILTER_PROC_VIDEO),
        CXX_ENTRY(FILTER_TRACK_ITEM), CXX_ENTRY(FILTER_CHECK_ITEM), CXX_ENTRY(FILTER_SELECT_ITEM),
        CXX_ENTRY(FILTER_DATA_ITEM), CXX_ENTRY(INPUT_PLUGIN_TABLE), CXX_ENTRY(INPUT_INFO),
        CXX_ENTRY(OUTPUT_PLUGIN_TABLE), CXX_ENTRY(OUTPUT_INFO), CXX_ENTRY(SCRIPT_MODULE_CALL),
        CXX_ENTRY(SCRIPT_MODULE_TABLE), CXX_ENTRY(BITMAPINFOHEADER), CXX_ENTRY(WAVEFORMATEX),
        {"OUTPUT_INFO.func_get_video", offsetof(OUTPUT_INFO, func_get_video)},
        {"INPUT_INFO.audio_format", offsetof(INPUT_INFO, audio_format)},
        {"FILTER_OBJECT_INFO.effect_id", offsetof(FILTER_OBJECT_INFO, effect_id)},
        {"TV_FOURCC_YUY2", TV_FOURCC_YUY2},
    };
    // Comparing whole maps also fails when an entry exists on one side only, so a record added to
    // the C table has to be added here too.
    EXPECT_EQ(layoutOfC(), cxx);
}

TEST(PluginHeader, RecordSizesOfTheFormat)
{
    const std::map<std::string, size_t> c = layoutOfC();
    // Only the C values are held against fixed numbers; the C++ ones follow from the test above.
    // WAVEFORMATEX at 18 bytes has no tail padding, although its 4-byte members would otherwise
    // round it up to 20.
    const std::pair<const char*, size_t> expected[] = {
        {"HOST_APP_TABLE", 104},
        {"EDIT_SECTION", 120},
        {"FILTER_PLUGIN_TABLE", 56},
        {"FILTER_OBJECT_INFO", 72},
        {"INPUT_PLUGIN_TABLE", 96},
        {"OUTPUT_INFO", 88},
        {"SCRIPT_MODULE_CALL", 200},
        {"OUTPUT_PLUGIN_TABLE", 56},
        {"INPUT_INFO", 48},
        {"EDIT_SCENE_INFO", 36},
        {"BITMAPINFOHEADER", 40},
        {"WAVEFORMATEX", 18},
    };
    for (const auto& [name, size] : expected) {
        // Stops the test with the missing name before at() would throw for it.
        ASSERT_TRUE(c.count(name)) << name;
        EXPECT_EQ(c.at(name), size) << name;
    }
    // The four-character codes are little-endian: the first letter is the lowest byte.
    EXPECT_EQ(c.at("TV_FOURCC_YUY2"), 0x32595559u);
}

} // namespace
