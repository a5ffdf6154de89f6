/*
 * Lays out the C records and function tables through which a host and its plugins work together,
 * and wraps a single call into a plugin. A plugin describes itself with a table of strings and
 * function pointers; the records passed to those functions carry data and, for filters, output and
 * script modules, the functions the plugin calls back. Both sides read these structs by offset, so
 * member order, widths and packing are a binary contract. callPluginFunction takes any callable,
 * runs it under the guard and hands its result back.
 */
#pragma once
// Temporary: the plugin records as the public header will declare them.
#include <cstdint>

extern "C" {

// The fields add up to 40 bytes and each falls on its natural alignment, so this record needs no
// packing: the two 16-bit fields together fill the four bytes before biCompression.
struct BITMAPINFOHEADER_ {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};
typedef BITMAPINFOHEADER_ BITMAPINFOHEADER;
#pragma pack(push, 1)
struct WAVEFORMATEX_ {
    uint16_t wFormatTag;
    uint16_t nChannels;
    uint32_t nSamplesPerSec;
    uint32_t nAvgBytesPerSec;
    uint16_t nBlockAlign;
    uint16_t wBitsPerSample;
    uint16_t cbSize;
};
#pragma pack(pop)
typedef WAVEFORMATEX_ WAVEFORMATEX;

// The item records all start with the type and name pointers. FILTER_PLUGIN_TABLE lists them as
// void*, so this common head is what lets a reader look at the type before it picks the record to
// cast to; keep it first in a new item.
struct FILTER_TRACK_ITEM { const char16_t* type; const char16_t* name; double value, minimum, maximum, step; };
struct FILTER_CHECK_ITEM { const char16_t* type; const char16_t* name; bool value; };
struct FILTER_COLOR_ITEM { const char16_t* type; const char16_t* name; int32_t value; };
struct FILTER_SELECT_CHOICE { const char16_t* name; int32_t value; };
// No count goes with choices, so the list itself has to show where it ends.
struct FILTER_SELECT_ITEM { const char16_t* type; const char16_t* name; int32_t value; FILTER_SELECT_CHOICE* choices; };
struct FILTER_FILE_ITEM { const char16_t* type; const char16_t* name; const char16_t* value; const char16_t* filter; };
struct FILTER_DATA_ITEM { const char16_t* type; const char16_t* name; void* value; int32_t size; };
struct FILTER_SCENE_INFO { int32_t width, height, rate, scale, sample_rate; };
// The 32-bit members come in pairs, which keeps the 64-bit ones aligned without padding: 72 bytes
// in all. A single int32_t added in the middle would shift what follows.
struct FILTER_OBJECT_INFO {
    int64_t id; int32_t frame, frame_count; double time, duration; int32_t width, height;
    int64_t sample_index, sample_count; int32_t block_sample_count, channel_count; int64_t effect_id;
};
// The callbacks take no handle for the call they belong to, so whoever implements them must know
// from elsewhere which call is running.
struct FILTER_PROC_VIDEO {
    FILTER_SCENE_INFO* scene; FILTER_OBJECT_INFO* object;
    void (*read_image)(void* buffer); void (*write_image)(const void* buffer, int width, int height);
};
struct FILTER_PROC_AUDIO {
    FILTER_SCENE_INFO* scene; FILTER_OBJECT_INFO* object;
    void (*read_samples)(float* buffer, int channel); void (*write_samples)(const float* buffer, int channel);
};
struct FILTER_PLUGIN_TABLE {
    int32_t flag; const char16_t* name; const char16_t* category; const char16_t* information;
    void* const* items; bool (*func_proc_video)(FILTER_PROC_VIDEO*); bool (*func_proc_audio)(FILTER_PROC_AUDIO*);
};
struct INPUT_INFO {
    int32_t flag, rate, scale, frame_count; BITMAPINFOHEADER* video_format; int32_t video_format_size;
    int32_t audio_sample_count; WAVEFORMATEX* audio_format; int32_t audio_format_size;
};
// The pointer func_open returns is the ih of the calls on that file and means nothing to the
// caller; func_config alone works without an open file.
struct INPUT_PLUGIN_TABLE {
    int32_t flag; const char16_t* name; const char16_t* file_filter; const char16_t* information;
    void* (*func_open)(const char16_t* file);
    bool (*func_close)(void* ih);
    bool (*func_info_get)(void* ih, INPUT_INFO* iip);
    int (*func_read_video)(void* ih, int frame, void* buf);
    int (*func_read_audio)(void* ih, int start, int length, void* buf);
    bool (*func_config)(void* hwnd, void* dll_hinst);
    int (*func_set_track)(void* ih, int type, int index);
    int (*func_time_to_frame)(void* ih, double time);
};
// The plugin sets the pace: func_output gets this record once and pulls pictures and sound through
// its functions, asking func_abort_requested whether to go on.
struct OUTPUT_INFO {
    int32_t flag, width, height, rate, scale, frame_count, audio_rate, audio_channels, audio_sample_count;
    const char16_t* save_path;
    void* (*func_get_video)(int frame, uint32_t format);
    void* (*func_get_audio)(int start, int length, int* readed, uint32_t format);
    bool (*func_abort_requested)();
    void (*func_report_progress)(int progress, int total);
    void (*func_set_prefetch_depth)(int video, int audio);
};
struct OUTPUT_PLUGIN_TABLE {
    int32_t flag; const char16_t* name; const char16_t* file_filter; const char16_t* information;
    bool (*func_output)(OUTPUT_INFO* oip);
    bool (*func_config)(void* hwnd, void* dll_hinst);
    const char16_t* (*func_get_config_text)();
};
struct SCRIPT_MODULE_CALL;
struct SCRIPT_MODULE_ENTRY { const char16_t* name; void (*func)(SCRIPT_MODULE_CALL*); };
struct SCRIPT_MODULE_TABLE { const char16_t* information; SCRIPT_MODULE_ENTRY* functions; };
// A module reads its arguments and pushes its results through this table, which has no call
// parameter: the host binds it to the running call. Members are found by offset, so new ones
// belong at the end. The bool pair stands there too; moving it up beside its siblings would shift
// the pointers behind it.
struct SCRIPT_MODULE_CALL {
    int (*argument_count)();
    int (*argument_int)(int);
    double (*argument_double)(int);
    const char* (*argument_string)(int);
    void* (*argument_data)(int);
    int (*argument_field_int)(int, const char*);
    double (*argument_field_double)(int, const char*);
    const char* (*argument_field_string)(int, const char*);
    int (*argument_array_size)(int);
    int (*argument_array_int)(int, int);
    double (*argument_array_double)(int, int);
    const char* (*argument_array_string)(int, int);
    void (*return_int)(int);
    void (*return_double)(double);
    void (*return_string)(const char*);
    void (*return_data)(void*);
    void (*return_table_int)(const char**, const int*, int);
    void (*return_table_double)(const char**, const double*, int);
    void (*return_table_string)(const char**, const char**, int);
    void (*return_array_int)(const int*, int);
    void (*return_array_double)(const double*, int);
    void (*return_array_string)(const char**, int);
    void (*set_error_text)(const char*);
    bool (*argument_bool)(int);
    void (*return_bool)(bool);
};
}

// Temporary: the guarded call as the loader will offer it.
#include <string>
#include <type_traits>
#include "system/Exception.h"
namespace Plugin {
// The return type follows the callable: a lambda giving int makes R int, one giving nothing makes
// it void. When the guard throws, the exception passes through and the caller gets no result.
template <class F>
auto callPluginFunction(F&& function, const char* call, const char* place, const std::u16string& label)
{
    using R = std::invoke_result_t<F&>;
    // Decided at compile time, because a variable of type void in the other branch would not
    // compile.
    if constexpr (std::is_void_v<R>) {
        System::Exception::guardPluginCall(call, place, label, function);
    } else {
        // The guard is handed a callable without a result, so the value comes out through this
        // captured variable. R must therefore be default-constructible and assignable, and cannot
        // be a reference.
        R result{};
        System::Exception::guardPluginCall(call, place, label, [&] { result = function(); });
        return result;
    }
}
}
