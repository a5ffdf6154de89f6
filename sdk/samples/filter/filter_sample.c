/*
 * A filter plugin in plain C11: "Sample Brightness" scales the colour of an object's picture
 * and the level of its sound by one track item.
 *
 * The picture comes as 8-bit straight RGBA rows, top to bottom, on request (read_image) and
 * goes back the same way (write_image); the sound comes one channel at a time. With the
 * environment variable TARVOK2_SAMPLE_CRASH set to "proc" the video function reads address
 * 0, to show that a faulting plugin is disabled while the editor runs on.
 *
 * Built with SAMPLE_BUNDLE the same code is a general plugin instead, which hands the table
 * to the editor from RegisterPlugin under the name "Sample Brightness (bundled)".
 */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "tarvok2_plugin.h"

static FILTER_TRACK_ITEM strength = {FILTER_ITEM_TYPE_TRACK, u"Strength", 100.0, 0.0, 200.0, 1.0};
static FILTER_CHECK_ITEM invert = {FILTER_ITEM_TYPE_CHECK, u"Invert", false};
static void* items[] = {&strength, &invert, NULL};

static bool crash_requested(void)
{
    const char* where = getenv("TARVOK2_SAMPLE_CRASH");
    return where && strcmp(where, "proc") == 0;
}

static uint8_t scale(uint8_t value, double factor, bool inverted)
{
    double v = value * factor;
    if (v > 255.0)
        v = 255.0;
    return (uint8_t)(inverted ? 255.0 - v : v);
}

static bool proc_video(FILTER_PROC_VIDEO* video)
{
    if (crash_requested()) {
        volatile int* nowhere = NULL;
        return *nowhere != 0;
    }
    const int width = video->object->width;
    const int height = video->object->height;
    if (width <= 0 || height <= 0)
        return true;
    uint8_t* pixels = malloc((size_t)width * (size_t)height * 4);
    if (!pixels)
        return false;
    video->read_image(pixels);
    const double factor = strength.value / 100.0;
    for (size_t i = 0; i < (size_t)width * (size_t)height; ++i)
        for (int c = 0; c < 3; ++c)
            pixels[i * 4 + c] = scale(pixels[i * 4 + c], factor, invert.value);
    video->write_image(pixels, width, height);
    free(pixels);
    return true;
}

static bool proc_audio(FILTER_PROC_AUDIO* audio)
{
    const int count = audio->object->block_sample_count;
    if (count <= 0)
        return true;
    float* samples = malloc((size_t)count * sizeof(float));
    if (!samples)
        return false;
    const float factor = (float)(strength.value / 100.0);
    for (int channel = 0; channel < audio->object->channel_count; ++channel) {
        audio->read_samples(samples, channel);
        for (int i = 0; i < count; ++i)
            samples[i] *= factor;
        audio->write_samples(samples, channel);
    }
    free(samples);
    return true;
}

static FILTER_PLUGIN_TABLE table = {
    FILTER_PLUGIN_FLAG_VIDEO | FILTER_PLUGIN_FLAG_AUDIO,
    u"Sample Brightness",
    NULL,
    u"Sample Brightness 1.0",
    items,
    proc_video,
    proc_audio,
};

#ifdef SAMPLE_BUNDLE
TV_EXPORT void RegisterPlugin(HOST_APP_TABLE* host)
{
    table.name = u"Sample Brightness (bundled)";
    host->registerFilterPlugin(&table);
}
#else
TV_EXPORT FILTER_PLUGIN_TABLE* GetFilterPluginTable(void) { return &table; }
#endif
