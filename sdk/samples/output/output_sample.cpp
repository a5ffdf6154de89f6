// An output plugin in C++20. It writes the export as a "TVSO" file: a 16-byte header
// (magic, width, height, frame count), every frame as 24-bit BGR bottom-up rows padded to
// 4 bytes, then the whole sound as 16-bit stereo samples. It reports its progress and stops
// when the user cancels.
#include <cstdint>
#include <cstdio>
#include <string>

#include "tarvok2_plugin.h"

namespace {

// The save path arrives in UTF-16; the file name is written as UTF-8.
std::string toUtf8(const char16_t* text)
{
    std::string out;
    for (; *text; ++text) {
        char32_t c = *text;
        if (c >= 0xD800 && c < 0xDC00 && text[1] >= 0xDC00 && text[1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(text[1]) - 0xDC00);
            ++text;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool output(OUTPUT_INFO* info)
{
    std::FILE* file = std::fopen(toUtf8(info->save_path).c_str(), "wb");
    if (!file)
        return false;
    const int32_t header[4] = {0x4F535654, info->width, info->height, info->frame_count}; // "TVSO"
    bool ok = std::fwrite(header, sizeof header, 1, file) == 1;
    const size_t frameBytes = size_t((info->width * 3 + 3) & ~3) * size_t(info->height);
    for (int frame = 0; ok && frame < info->frame_count; ++frame) {
        if (info->func_abort_requested())
            break;
        const void* pixels = info->func_get_video(frame, TV_BI_RGB);
        ok = pixels && std::fwrite(pixels, frameBytes, 1, file) == 1;
        info->func_report_progress(frame + 1, info->frame_count);
    }
    // The sound in blocks of one second.
    for (int start = 0; ok && start < info->audio_sample_count; start += info->audio_rate) {
        int readed = 0;
        const void* samples = info->func_get_audio(start, info->audio_rate, &readed, TV_WAVE_FORMAT_PCM);
        if (!samples || readed <= 0)
            break;
        ok = std::fwrite(samples, size_t(readed) * 4, 1, file) == 1;
    }
    return std::fclose(file) == 0 && ok;
}

OUTPUT_PLUGIN_TABLE table = {
    OUTPUT_PLUGIN_FLAG_VIDEO | OUTPUT_PLUGIN_FLAG_AUDIO,
    u"Sample Raw Writer",
    u"Sample raw (*.tvso)\0*.tvso\0",
    u"Sample Raw Writer 1.0",
    output,
    nullptr,
    nullptr,
};

} // namespace

TV_EXPORT OUTPUT_PLUGIN_TABLE* GetOutputPluginTable(void) { return &table; }
