/*
 * Tarvok Plenar2 plugin interface.
 *
 * The one header a plugin needs: C11 or C++ (any standard from C++11), 64-bit Linux.
 * A plugin is a shared object with one of the extensions
 *
 *   .tvx2  general plugin   exports RegisterPlugin
 *   .tvf2  filter plugin    exports GetFilterPluginTable
 *   .tvi2  input plugin     exports GetInputPluginTable
 *   .tvo2  output plugin    exports GetOutputPluginTable
 *   .mod2  script module    exports GetScriptModuleTable
 *
 * and may also export InitializeLogger, InitializePlugin and UninitializePlugin. The
 * editor loads it with dlopen(RTLD_NOW | RTLD_LOCAL) only after the user has trusted the
 * file; see README.md of the editor for what that trust means.
 *
 * Text: every wide text is UTF-16 (char16_t), null-terminated. Alias texts, item values,
 * project data and script-module texts are UTF-8.
 * Window handles are X11 window ids carried in a void*; the library handle passed to the
 * settings functions is the handle dlopen returned for the plugin (null for a table that
 * a general plugin registered).
 * Calls from the editor into the plugin run under a fault guard: a crash inside them is
 * reported, the plugin is disabled for the rest of the session, and the editor goes on.
 * Code that the plugin runs on threads of its own has no such guard.
 */
#ifndef TARVOK2_PLUGIN_H
#define TARVOK2_PLUGIN_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define TV_EXTERN_C extern "C"
#else
#include <stdbool.h>
#include <uchar.h>
#define TV_EXTERN_C
#endif

#define TV_EXPORT TV_EXTERN_C __attribute__((visibility("default")))

/* The version InitializePlugin receives. */
#define TARVOK2_HOST_VERSION 2001900u

/* Four-character codes as little-endian 32-bit values. */
#define TV_FOURCC(a, b, c, d) \
    ((uint32_t)(uint8_t)(a) | ((uint32_t)(uint8_t)(b) << 8) | ((uint32_t)(uint8_t)(c) << 16) | \
        ((uint32_t)(uint8_t)(d) << 24))
#define TV_BI_RGB 0u
#define TV_FOURCC_YUY2 TV_FOURCC('Y', 'U', 'Y', '2') /* 8-bit YUV 4:2:2 */
#define TV_FOURCC_PA64 TV_FOURCC('P', 'A', '6', '4') /* 16-bit unorm RGBA */
#define TV_FOURCC_HF64 TV_FOURCC('H', 'F', '6', '4') /* 16-bit float RGBA */
#define TV_FOURCC_YC48 TV_FOURCC('Y', 'C', '4', '8') /* 48-bit YUV */

#define TV_WAVE_FORMAT_PCM 1u        /* 16-bit integer samples */
#define TV_WAVE_FORMAT_IEEE_FLOAT 3u /* 32-bit float samples */

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Picture and sound formats ------------------------------------------------------ */

/* 40 bytes. Rows of RGB formats run bottom-up and are padded to 4 bytes. */
typedef struct BITMAPINFOHEADER {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression; /* TV_BI_RGB or a TV_FOURCC_ code */
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
} BITMAPINFOHEADER;

/* 18 bytes, packed. */
#pragma pack(push, 1)
typedef struct WAVEFORMATEX {
    uint16_t wFormatTag; /* TV_WAVE_FORMAT_PCM or TV_WAVE_FORMAT_IEEE_FLOAT */
    uint16_t nChannels;
    uint32_t nSamplesPerSec;
    uint32_t nAvgBytesPerSec;
    uint16_t nBlockAlign;
    uint16_t wBitsPerSample;
    uint16_t cbSize;
} WAVEFORMATEX;
#pragma pack(pop)

/* ---- Logger --------------------------------------------------------------------------- */

/* Handed to InitializeLogger. Each function writes one line into the editor's log under
 * the source "Plugin::<file name>"; line breaks in the text become spaces. Any thread.
 * The editor's record continues after these pointers: never copy it, pass the pointer. */
typedef struct LOG_HANDLE LOG_HANDLE;
struct LOG_HANDLE {
    void (*log)(LOG_HANDLE* self, const char16_t* text);     /* type "PLUGIN" */
    void (*info)(LOG_HANDLE* self, const char16_t* text);    /* "INFO" */
    void (*warn)(LOG_HANDLE* self, const char16_t* text);    /* "WARN" */
    void (*error)(LOG_HANDLE* self, const char16_t* text);   /* "ERROR" */
    void (*verbose)(LOG_HANDLE* self, const char16_t* text); /* "VERBOSE" */
};

/* ---- Project data --------------------------------------------------------------------- */

/* Handed to the project load and save handlers; valid only inside them. Keys: UTF-8, not
 * empty, without CR, LF or "=", not starting with "[" or ";". Values: UTF-8 without CR or
 * LF. Anything else is refused with a warning in the log. */
typedef struct PROJECT_FILE {
    const char* (*get_param_string)(const char* key); /* null when missing */
    void (*set_param_string)(const char* key, const char* value);
    bool (*get_param_binary)(const char* key, void* buffer, int size);
    void (*set_param_binary)(const char* key, const void* data, int size); /* size 0..4096 */
    void (*clear_params)(void);
} PROJECT_FILE;

/* ---- Edit sections -------------------------------------------------------------------- */

/* An object of the scene, opaque; null means none. Handles of objects that were removed
 * are refused by every function. */
typedef struct OBJECT_HANDLE_* OBJECT_REF;

typedef struct EDIT_SCENE_INFO {
    int32_t width;
    int32_t height;
    int32_t rate;           /* frame rate is rate / scale */
    int32_t scale;
    int32_t sample_rate;
    int32_t cursor_frame;
    int32_t selected_layer;
    int32_t last_frame;     /* largest end frame of any object, 0 without objects */
    int32_t last_layer;     /* highest layer that holds an object, 0 without objects */
} EDIT_SCENE_INFO;

typedef struct OBJECT_FRAME_INFO {
    int32_t start;
    int32_t end;
} OBJECT_FRAME_INFO;

typedef struct OBJECT_PLACEMENT {
    int32_t layer;
    int32_t start;
    int32_t end; /* inclusive */
} OBJECT_PLACEMENT;

/* Valid only during the callback of a running section, on the thread that runs it (the
 * editor's main thread). Everything changed in one section is one undo step. */
typedef struct EDIT_SECTION {
    EDIT_SCENE_INFO* info;
    OBJECT_REF (*create_object_from_alias)(const char* alias, int layer, int frame, int length);
    OBJECT_REF (*lookup_object)(int layer, int frame);
    OBJECT_FRAME_INFO (*deprecated_get_object_frame_info)(OBJECT_REF object);
    OBJECT_PLACEMENT (*get_object_layer_frame)(OBJECT_REF object);
    /* The returned text stays valid until the next export_object_alias or read_item_value. */
    const char* (*export_object_alias)(OBJECT_REF object);
    /* effect: "name" or "name:index" (the index-th effect of that name holding the item). */
    const char* (*read_item_value)(OBJECT_REF object, const char16_t* effect, const char16_t* item);
    bool (*write_item_value)(OBJECT_REF object, const char16_t* effect, const char16_t* item, const char* value);
    bool (*place_object)(OBJECT_REF object, int layer, int frame);
    void (*remove_object)(OBJECT_REF object);
    OBJECT_REF (*focused_object)(void);
    void (*focus_object)(OBJECT_REF object);
    void (*write_log)(const char16_t* text);
    OBJECT_REF (*selected_object)(int index);
    int (*selected_object_count)(void);
} EDIT_SECTION;

typedef void (*EDIT_SECTION_CALLBACK)(EDIT_SECTION* section);

/* From createEditHandle. call_edit_section may be called from any thread: it runs the
 * callback as one edit section on the editor's main thread and returns true once it has
 * run. It returns false at once (and runs nothing) while an export runs, while another
 * section runs, when the calling thread holds the project (a render call, for example) and
 * once the editor shuts down. */
typedef struct EDIT_ACCESS {
    bool (*call_edit_section)(EDIT_SECTION_CALLBACK callback);
} EDIT_ACCESS;

/* ---- Filter plugins ------------------------------------------------------------------- */

#define FILTER_PLUGIN_FLAG_VIDEO 1
#define FILTER_PLUGIN_FLAG_AUDIO 2
#define FILTER_PLUGIN_FLAG_INPUT 4 /* produces the object instead of filtering it */

/* Every item record starts with type and name; type is one of these texts. */
#define FILTER_ITEM_TYPE_TRACK u"track"
#define FILTER_ITEM_TYPE_CHECK u"check"
#define FILTER_ITEM_TYPE_COLOR u"color"
#define FILTER_ITEM_TYPE_SELECT u"select"
#define FILTER_ITEM_TYPE_FILE u"file"
#define FILTER_ITEM_TYPE_DATA u"data"

typedef struct FILTER_TRACK_ITEM {
    const char16_t* type;
    const char16_t* name;
    double value;
    double minimum;
    double maximum;
    double step;
} FILTER_TRACK_ITEM;

typedef struct FILTER_CHECK_ITEM {
    const char16_t* type;
    const char16_t* name;
    bool value;
} FILTER_CHECK_ITEM;

typedef struct FILTER_COLOR_ITEM {
    const char16_t* type;
    const char16_t* name;
    int32_t value; /* 0x00RRGGBB */
} FILTER_COLOR_ITEM;

typedef struct FILTER_SELECT_CHOICE {
    const char16_t* name; /* null ends the list */
    int32_t value;
} FILTER_SELECT_CHOICE;

typedef struct FILTER_SELECT_ITEM {
    const char16_t* type;
    const char16_t* name;
    int32_t value;
    FILTER_SELECT_CHOICE* choices;
} FILTER_SELECT_ITEM;

typedef struct FILTER_FILE_ITEM {
    const char16_t* type;
    const char16_t* name;
    const char16_t* value;  /* path */
    const char16_t* filter; /* label NUL pattern NUL ... NUL NUL */
} FILTER_FILE_ITEM;

typedef struct FILTER_DATA_ITEM {
    const char16_t* type;
    const char16_t* name;
    void* value;  /* initial bytes or null; during a call, the item's own bytes */
    int32_t size; /* at most 1024 */
} FILTER_DATA_ITEM;

typedef struct FILTER_SCENE_INFO {
    int32_t width;
    int32_t height;
    int32_t rate;
    int32_t scale;
    int32_t sample_rate;
} FILTER_SCENE_INFO;

typedef struct FILTER_OBJECT_INFO {
    int64_t id;
    int32_t frame;
    int32_t frame_count;
    double time;
    double duration;
    int32_t width;
    int32_t height;
    int64_t sample_index;
    int64_t sample_count;
    int32_t block_sample_count;
    int32_t channel_count;
    int64_t effect_id;
} FILTER_OBJECT_INFO;

/* Pictures: width x height x 4 bytes, rows top to bottom, straight R, G, B, A. */
typedef struct FILTER_PROC_VIDEO {
    FILTER_SCENE_INFO* scene;
    FILTER_OBJECT_INFO* object;
    void (*read_image)(void* buffer);
    void (*write_image)(const void* buffer, int width, int height);
} FILTER_PROC_VIDEO;

/* Sound: block_sample_count floats of one channel. */
typedef struct FILTER_PROC_AUDIO {
    FILTER_SCENE_INFO* scene;
    FILTER_OBJECT_INFO* object;
    void (*read_samples)(float* buffer, int channel);
    void (*write_samples)(const float* buffer, int channel);
} FILTER_PROC_AUDIO;

typedef struct FILTER_PLUGIN_TABLE {
    int32_t flag;
    const char16_t* name;
    const char16_t* category; /* or null */
    const char16_t* information;
    void* const* items; /* item records, ended by a null pointer */
    bool (*func_proc_video)(FILTER_PROC_VIDEO* video);
    bool (*func_proc_audio)(FILTER_PROC_AUDIO* audio);
} FILTER_PLUGIN_TABLE;

/* ---- Input plugins -------------------------------------------------------------------- */

#define INPUT_PLUGIN_FLAG_VIDEO 1
#define INPUT_PLUGIN_FLAG_AUDIO 2
#define INPUT_PLUGIN_FLAG_CONCURRENT 0x10 /* calls may run on several threads at once */
#define INPUT_PLUGIN_FLAG_MULTI_TRACK 0x20

#define INPUT_INFO_FLAG_VIDEO 1
#define INPUT_INFO_FLAG_AUDIO 2
#define INPUT_INFO_FLAG_TIME_TO_FRAME 0x10 /* func_time_to_frame maps times */

#define INPUT_TRACK_VIDEO 0
#define INPUT_TRACK_AUDIO 1

typedef struct INPUT_INFO {
    int32_t flag;
    int32_t rate;
    int32_t scale;
    int32_t frame_count;
    BITMAPINFOHEADER* video_format;
    int32_t video_format_size;
    int32_t audio_sample_count;
    WAVEFORMATEX* audio_format;
    int32_t audio_format_size;
} INPUT_INFO;

typedef struct INPUT_PLUGIN_TABLE {
    int32_t flag;
    const char16_t* name;
    const char16_t* file_filter; /* label NUL pattern NUL ... NUL NUL */
    const char16_t* information;
    void* (*func_open)(const char16_t* path); /* null: cannot open */
    bool (*func_close)(void* handle);
    bool (*func_info_get)(void* handle, INPUT_INFO* info);
    int (*func_read_video)(void* handle, int frame, void* buffer);
    int (*func_read_audio)(void* handle, int start, int length, void* buffer);
    bool (*func_config)(void* owner_window, void* library); /* or null */
    int (*func_set_track)(void* handle, int type, int index); /* index -1: track count */
    int (*func_time_to_frame)(void* handle, double time);
} INPUT_PLUGIN_TABLE;

/* ---- Output plugins ------------------------------------------------------------------- */

#define OUTPUT_PLUGIN_FLAG_VIDEO 1
#define OUTPUT_PLUGIN_FLAG_AUDIO 2

typedef struct OUTPUT_INFO {
    int32_t flag;
    int32_t width;
    int32_t height;
    int32_t rate;
    int32_t scale;
    int32_t frame_count;
    int32_t audio_rate;
    int32_t audio_channels;
    int32_t audio_sample_count;
    const char16_t* save_path;
    /* format: TV_BI_RGB (24-bit BGR, bottom-up), TV_FOURCC_YUY2, _PA64, _HF64 or _YC48. */
    void* (*func_get_video)(int frame, uint32_t format);
    /* format: TV_WAVE_FORMAT_PCM or TV_WAVE_FORMAT_IEEE_FLOAT, 2 interleaved channels. */
    void* (*func_get_audio)(int start, int length, int* readed, uint32_t format);
    bool (*func_abort_requested)(void);
    void (*func_report_progress)(int progress, int total);
    void (*func_set_prefetch_depth)(int video, int audio);
} OUTPUT_INFO;

typedef struct OUTPUT_PLUGIN_TABLE {
    int32_t flag;
    const char16_t* name;
    const char16_t* file_filter;
    const char16_t* information;
    bool (*func_output)(OUTPUT_INFO* info);
    bool (*func_config)(void* owner_window, void* library);   /* or null */
    const char16_t* (*func_get_config_text)(void);           /* or null */
} OUTPUT_PLUGIN_TABLE;

/* ---- Script modules ------------------------------------------------------------------- */

/* Argument indexes count from 0; an index out of range gives 0, null or false. Texts are
 * the script's UTF-8 strings. */
typedef struct SCRIPT_MODULE_CALL {
    int (*argument_count)(void);
    int (*argument_int)(int index);
    double (*argument_double)(int index);
    const char* (*argument_string)(int index);
    void* (*argument_data)(int index);
    int (*argument_field_int)(int index, const char* key);
    double (*argument_field_double)(int index, const char* key);
    const char* (*argument_field_string)(int index, const char* key);
    int (*argument_array_size)(int index);
    int (*argument_array_int)(int index, int k);
    double (*argument_array_double)(int index, int k);
    const char* (*argument_array_string)(int index, int k);
    void (*return_int)(int value);
    void (*return_double)(double value);
    void (*return_string)(const char* value);
    void (*return_data)(void* value);
    void (*return_table_int)(const char** keys, const int* values, int count);
    void (*return_table_double)(const char** keys, const double* values, int count);
    void (*return_table_string)(const char** keys, const char** values, int count);
    void (*return_array_int)(const int* values, int count);
    void (*return_array_double)(const double* values, int count);
    void (*return_array_string)(const char** values, int count);
    void (*set_error_text)(const char* text);
    bool (*argument_bool)(int index);
    void (*return_bool)(bool value);
} SCRIPT_MODULE_CALL;

typedef struct SCRIPT_MODULE_ENTRY {
    const char16_t* name; /* null ends the list */
    void (*func)(SCRIPT_MODULE_CALL* call);
} SCRIPT_MODULE_ENTRY;

typedef struct SCRIPT_MODULE_TABLE {
    const char16_t* information;
    SCRIPT_MODULE_ENTRY* functions;
} SCRIPT_MODULE_TABLE;

/* ---- General plugins ------------------------------------------------------------------ */

typedef void (*PROJECT_HANDLER)(PROJECT_FILE* project);

/* Handed to RegisterPlugin; its functions work only inside that call. */
typedef struct HOST_APP_TABLE {
    void (*setPluginInformation)(const char16_t* information);
    void (*registerInputPlugin)(INPUT_PLUGIN_TABLE* table);
    void (*registerOutputPlugin)(OUTPUT_PLUGIN_TABLE* table);
    void (*registerFilterPlugin)(FILTER_PLUGIN_TABLE* table);
    void (*registerScriptModule)(SCRIPT_MODULE_TABLE* table);
    void (*registerImportMenu)(const char16_t* name, EDIT_SECTION_CALLBACK callback);
    void (*registerExportMenu)(const char16_t* name, EDIT_SECTION_CALLBACK callback);
    void (*registerWindowClient)(const char16_t* name, void* window); /* X11 window id */
    EDIT_ACCESS* (*createEditHandle)(void);
    void (*registerProjectLoadHandler)(PROJECT_HANDLER handler);
    void (*registerProjectSaveHandler)(PROJECT_HANDLER handler);
    void (*registerLayerMenu)(const char16_t* name, EDIT_SECTION_CALLBACK callback);
    void (*registerObjectMenu)(const char16_t* name, EDIT_SECTION_CALLBACK callback);
} HOST_APP_TABLE;

#ifdef __cplusplus
} /* extern "C" */
#endif

/* ---- Entry points ------------------------------------------------------------------- */

/* All optional except the getter of the plugin's kind. InitializeLogger is called first,
 * then InitializePlugin (false refuses the load), then the getter; UninitializePlugin
 * before the library is closed. The tables returned are copied; what they point to must
 * stay valid while the library is loaded. */
TV_EXPORT void InitializeLogger(LOG_HANDLE* logger);
TV_EXPORT bool InitializePlugin(uint32_t version);
TV_EXPORT void RegisterPlugin(HOST_APP_TABLE* host);
TV_EXPORT FILTER_PLUGIN_TABLE* GetFilterPluginTable(void);
TV_EXPORT INPUT_PLUGIN_TABLE* GetInputPluginTable(void);
TV_EXPORT OUTPUT_PLUGIN_TABLE* GetOutputPluginTable(void);
TV_EXPORT SCRIPT_MODULE_TABLE* GetScriptModuleTable(void);
TV_EXPORT void UninitializePlugin(void);

/* ---- Layout checks -------------------------------------------------------------------- */

#ifdef __cplusplus
#define TV_STATIC_ASSERT(condition, text) static_assert(condition, text)
#else
#define TV_STATIC_ASSERT(condition, text) _Static_assert(condition, text)
#endif
#define TV_CHECK_SIZE(type, size) TV_STATIC_ASSERT(sizeof(type) == (size), #type " size")
#define TV_CHECK_OFFSET(type, field, offset) \
    TV_STATIC_ASSERT(offsetof(type, field) == (offset), #type "." #field " offset")

TV_STATIC_ASSERT(sizeof(void*) == 8, "plugins are 64-bit");
TV_STATIC_ASSERT(sizeof(char16_t) == 2 && sizeof(bool) == 1 && sizeof(int) == 4, "basic types");

TV_CHECK_SIZE(BITMAPINFOHEADER, 40);
TV_CHECK_OFFSET(BITMAPINFOHEADER, biCompression, 16);
TV_CHECK_OFFSET(BITMAPINFOHEADER, biClrImportant, 36);
TV_CHECK_SIZE(WAVEFORMATEX, 18);
TV_CHECK_OFFSET(WAVEFORMATEX, nSamplesPerSec, 4);
TV_CHECK_OFFSET(WAVEFORMATEX, nBlockAlign, 12);
TV_CHECK_OFFSET(WAVEFORMATEX, cbSize, 16);

TV_CHECK_SIZE(LOG_HANDLE, 40);
TV_CHECK_OFFSET(LOG_HANDLE, verbose, 32);
TV_CHECK_SIZE(PROJECT_FILE, 40);
TV_CHECK_OFFSET(PROJECT_FILE, clear_params, 32);

TV_CHECK_SIZE(EDIT_SCENE_INFO, 36);
TV_CHECK_OFFSET(EDIT_SCENE_INFO, last_layer, 32);
TV_CHECK_SIZE(OBJECT_FRAME_INFO, 8);
TV_CHECK_SIZE(OBJECT_PLACEMENT, 12);
TV_CHECK_SIZE(EDIT_SECTION, 120);
TV_CHECK_OFFSET(EDIT_SECTION, create_object_from_alias, 8);
TV_CHECK_OFFSET(EDIT_SECTION, export_object_alias, 40);
TV_CHECK_OFFSET(EDIT_SECTION, write_log, 96);
TV_CHECK_OFFSET(EDIT_SECTION, selected_object_count, 112);
TV_CHECK_SIZE(EDIT_ACCESS, 8);

TV_CHECK_SIZE(FILTER_TRACK_ITEM, 48);
TV_CHECK_OFFSET(FILTER_TRACK_ITEM, value, 16);
TV_CHECK_OFFSET(FILTER_TRACK_ITEM, step, 40);
TV_CHECK_SIZE(FILTER_CHECK_ITEM, 24);
TV_CHECK_OFFSET(FILTER_CHECK_ITEM, value, 16);
TV_CHECK_SIZE(FILTER_COLOR_ITEM, 24);
TV_CHECK_OFFSET(FILTER_COLOR_ITEM, value, 16);
TV_CHECK_SIZE(FILTER_SELECT_CHOICE, 16);
TV_CHECK_SIZE(FILTER_SELECT_ITEM, 32);
TV_CHECK_OFFSET(FILTER_SELECT_ITEM, choices, 24);
TV_CHECK_SIZE(FILTER_FILE_ITEM, 32);
TV_CHECK_OFFSET(FILTER_FILE_ITEM, filter, 24);
TV_CHECK_SIZE(FILTER_DATA_ITEM, 32);
TV_CHECK_OFFSET(FILTER_DATA_ITEM, size, 24);
TV_CHECK_SIZE(FILTER_SCENE_INFO, 20);
TV_CHECK_SIZE(FILTER_OBJECT_INFO, 72);
TV_CHECK_OFFSET(FILTER_OBJECT_INFO, frame, 8);
TV_CHECK_OFFSET(FILTER_OBJECT_INFO, time, 16);
TV_CHECK_OFFSET(FILTER_OBJECT_INFO, width, 32);
TV_CHECK_OFFSET(FILTER_OBJECT_INFO, sample_index, 40);
TV_CHECK_OFFSET(FILTER_OBJECT_INFO, block_sample_count, 56);
TV_CHECK_OFFSET(FILTER_OBJECT_INFO, effect_id, 64);
TV_CHECK_SIZE(FILTER_PROC_VIDEO, 32);
TV_CHECK_SIZE(FILTER_PROC_AUDIO, 32);
TV_CHECK_SIZE(FILTER_PLUGIN_TABLE, 56);
TV_CHECK_OFFSET(FILTER_PLUGIN_TABLE, name, 8);
TV_CHECK_OFFSET(FILTER_PLUGIN_TABLE, items, 32);
TV_CHECK_OFFSET(FILTER_PLUGIN_TABLE, func_proc_audio, 48);

TV_CHECK_SIZE(INPUT_INFO, 48);
TV_CHECK_OFFSET(INPUT_INFO, video_format, 16);
TV_CHECK_OFFSET(INPUT_INFO, video_format_size, 24);
TV_CHECK_OFFSET(INPUT_INFO, audio_sample_count, 28);
TV_CHECK_OFFSET(INPUT_INFO, audio_format, 32);
TV_CHECK_OFFSET(INPUT_INFO, audio_format_size, 40);
TV_CHECK_SIZE(INPUT_PLUGIN_TABLE, 96);
TV_CHECK_OFFSET(INPUT_PLUGIN_TABLE, func_open, 32);
TV_CHECK_OFFSET(INPUT_PLUGIN_TABLE, func_config, 72);
TV_CHECK_OFFSET(INPUT_PLUGIN_TABLE, func_time_to_frame, 88);

TV_CHECK_SIZE(OUTPUT_INFO, 88);
TV_CHECK_OFFSET(OUTPUT_INFO, audio_sample_count, 32);
TV_CHECK_OFFSET(OUTPUT_INFO, save_path, 40);
TV_CHECK_OFFSET(OUTPUT_INFO, func_get_video, 48);
TV_CHECK_OFFSET(OUTPUT_INFO, func_set_prefetch_depth, 80);
TV_CHECK_SIZE(OUTPUT_PLUGIN_TABLE, 56);
TV_CHECK_OFFSET(OUTPUT_PLUGIN_TABLE, func_output, 32);
TV_CHECK_OFFSET(OUTPUT_PLUGIN_TABLE, func_get_config_text, 48);

TV_CHECK_SIZE(SCRIPT_MODULE_CALL, 200);
TV_CHECK_OFFSET(SCRIPT_MODULE_CALL, return_int, 96);
TV_CHECK_OFFSET(SCRIPT_MODULE_CALL, set_error_text, 176);
TV_CHECK_OFFSET(SCRIPT_MODULE_CALL, return_bool, 192);
TV_CHECK_SIZE(SCRIPT_MODULE_ENTRY, 16);
TV_CHECK_SIZE(SCRIPT_MODULE_TABLE, 16);

TV_CHECK_SIZE(HOST_APP_TABLE, 104);
TV_CHECK_OFFSET(HOST_APP_TABLE, registerWindowClient, 56);
TV_CHECK_OFFSET(HOST_APP_TABLE, createEditHandle, 64);
TV_CHECK_OFFSET(HOST_APP_TABLE, registerObjectMenu, 96);

#endif /* TARVOK2_PLUGIN_H */
