/* The interface header compiled as C11: the sizes and offsets the C compiler gives. */
#include "tarvok2_plugin.h"

#include "HeaderLayout.h"

/* Tabulates sizes, two field offsets and one constant under their names and hands the table out
   through a plain C function, so that code compiled as another language can compare its own values
   name by name. The # operator makes the name: ENTRY(EDIT_SECTION) becomes {"EDIT_SECTION",
   sizeof(EDIT_SECTION)}. */
#define ENTRY(type) {#type, sizeof(type)}

static const struct HeaderLayoutEntry entries[] = {
    ENTRY(HOST_APP_TABLE), ENTRY(EDIT_SECTION), ENTRY(EDIT_SCENE_INFO), ENTRY(EDIT_ACCESS),
    ENTRY(OBJECT_PLACEMENT), ENTRY(PROJECT_FILE), ENTRY(LOG_HANDLE), ENTRY(FILTER_PLUGIN_TABLE),
    ENTRY(FILTER_OBJECT_INFO), ENTRY(FILTER_SCENE_INFO), ENTRY(FILTER_PROC_VIDEO), ENTRY(FILTER_TRACK_ITEM),
    ENTRY(FILTER_CHECK_ITEM), ENTRY(FILTER_SELECT_ITEM), ENTRY(FILTER_DATA_ITEM), ENTRY(INPUT_PLUGIN_TABLE),
    ENTRY(INPUT_INFO), ENTRY(OUTPUT_PLUGIN_TABLE), ENTRY(OUTPUT_INFO), ENTRY(SCRIPT_MODULE_CALL),
    ENTRY(SCRIPT_MODULE_TABLE), ENTRY(BITMAPINFOHEADER), ENTRY(WAVEFORMATEX),
    {"OUTPUT_INFO.func_get_video", offsetof(OUTPUT_INFO, func_get_video)},
    {"INPUT_INFO.audio_format", offsetof(INPUT_INFO, audio_format)},
    {"FILTER_OBJECT_INFO.effect_id", offsetof(FILTER_OBJECT_INFO, effect_id)},
    {"TV_FOURCC_YUY2", TV_FOURCC_YUY2},
};

/* Writes the number of rows through count, which must not be null. The table is static, so the
   pointer stays valid and is not the caller's to free. */
const struct HeaderLayoutEntry* headerLayoutC(size_t* count)
{
    *count = sizeof(entries) / sizeof(entries[0]);
    return entries;
}
