/*
 * An input plugin in plain C11. It reads "*.tsmp" files: one line of text
 * "TSMP <width> <height> <frames> <rate>", and makes of it a movie whose frames are a
 * colour ramp moving with the frame number (24-bit BGR, bottom-up rows padded to 4 bytes)
 * and a 440 Hz tone in 16-bit stereo at 48 kHz.
 */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <uchar.h>

#include "tarvok2_plugin.h"

/* Turns one parsed header line into a synthetic movie: open_file checks the numbers and stores
   them in a Movie, whose pointer is the handle the other callbacks get. info_get derives the
   stream description from it, and read_video and read_audio compute each frame or block afresh
   from the position asked for. Nothing changes a Movie after opening, so reads may come in any
   order until close_file frees it. */
#define SAMPLE_RATE 48000

typedef struct Movie {
    BITMAPINFOHEADER video;
    WAVEFORMATEX audio;
    int frames;
    int rate;
} Movie;

static void* open_file(const char16_t* path)
{
    /* The path arrives in UTF-16; this sample takes ASCII paths only. */
    char narrow[4096];
    size_t n = 0;
    /* Stops one short of the buffer so that the terminator below still fits. */
    for (; path[n] && n + 1 < sizeof narrow; ++n) {
        if (path[n] > 0x7F)
            return NULL;
        narrow[n] = (char)path[n];
    }
    narrow[n] = 0;
    FILE* file = fopen(narrow, "r");
    if (!file)
        return NULL;
    int width = 0, height = 0, frames = 0, rate = 0;
    const int read = fscanf(file, "TSMP %d %d %d %d", &width, &height, &frames, &rate);
    fclose(file);
    /* Rejecting zero here keeps the later divisions by rate valid. */
    if (read != 4 || width <= 0 || height <= 0 || frames <= 0 || rate <= 0)
        return NULL;
    /* Zeroed memory leaves the header fields not set below, such as cbSize, at 0. */
    Movie* movie = calloc(1, sizeof *movie);
    if (!movie)
        return NULL;
    movie->video.biSize = sizeof movie->video;
    movie->video.biWidth = width;
    movie->video.biHeight = height;
    movie->video.biPlanes = 1;
    movie->video.biBitCount = 24;
    movie->video.biCompression = TV_BI_RGB;
    /* Rounds each row up to a multiple of 4: width 5 gives 15 bytes, stored as 16. */
    movie->video.biSizeImage = (uint32_t)(((width * 3 + 3) & ~3) * height);
    movie->audio.wFormatTag = TV_WAVE_FORMAT_PCM;
    movie->audio.nChannels = 2;
    movie->audio.nSamplesPerSec = SAMPLE_RATE;
    movie->audio.wBitsPerSample = 16;
    movie->audio.nBlockAlign = 4;
    movie->audio.nAvgBytesPerSec = SAMPLE_RATE * 4;
    movie->frames = frames;
    movie->rate = rate;
    return movie;
}

static bool close_file(void* handle)
{
    free(handle);
    return true;
}

static bool info_get(void* handle, INPUT_INFO* info)
{
    Movie* movie = handle;
    info->flag = INPUT_INFO_FLAG_VIDEO | INPUT_INFO_FLAG_AUDIO;
    info->rate = movie->rate;
    info->scale = 1;
    info->frame_count = movie->frames;
    /* Both format pointers lead into the Movie itself, so they hold only until close_file. */
    info->video_format = &movie->video;
    info->video_format_size = sizeof movie->video;
    /* 90 frames at rate 30 give 144000 samples. The 64-bit product matters from 44,740 frames on,
       where frames * 48000 no longer fits in 32 bits. */
    info->audio_sample_count = (int32_t)((int64_t)movie->frames * SAMPLE_RATE / movie->rate);
    info->audio_format = &movie->audio;
    info->audio_format_size = sizeof movie->audio;
    return true;
}

static int read_video(void* handle, int frame, void* buffer)
{
    Movie* movie = handle;
    const int width = movie->video.biWidth;
    const int height = movie->video.biHeight;
    const int stride = (width * 3 + 3) & ~3;
    uint8_t* rows = buffer;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = rows + (size_t)(height - 1 - y) * (size_t)stride; /* bottom-up */
        for (int x = 0; x < width; ++x) {
            /* The ramp reaches 255 at the last column; a width of 1 divides by 1 instead of 0. */
            row[x * 3 + 0] = (uint8_t)(x * 255 / (width > 1 ? width - 1 : 1));  /* blue */
            row[x * 3 + 1] = (uint8_t)(y * 255 / (height > 1 ? height - 1 : 1)); /* green */
            /* The cast wraps, so red repeats every 32 frames. */
            row[x * 3 + 2] = (uint8_t)(frame * 8);                                /* red */
        }
    }
    return stride * height;
}

/* Counts in stereo pairs, not bytes, and returns fewer than length at the end of the sound. */
static int read_audio(void* handle, int start, int length, void* buffer)
{
    Movie* movie = handle;
    const int64_t total = (int64_t)movie->frames * SAMPLE_RATE / movie->rate;
    int16_t* samples = buffer;
    int written = 0;
    for (int i = 0; i < length && start + i < total; ++i, ++written) {
        /* The phase comes from the absolute position, so consecutive blocks join without a jump. */
        const int16_t v = (int16_t)(8000.0 * sin(2.0 * 3.14159265358979 * 440.0 * (start + i) / SAMPLE_RATE));
        samples[i * 2] = v;
        samples[i * 2 + 1] = v;
    }
    return written;
}

/* The literal's own terminator supplies the second NUL that ends the filter list. The null entries
   are the settings, track and time-to-frame functions, whose flags are not set either. */
static INPUT_PLUGIN_TABLE table = {
    INPUT_PLUGIN_FLAG_VIDEO | INPUT_PLUGIN_FLAG_AUDIO,
    u"Sample Movie Reader",
    u"Sample movie (*.tsmp)\0*.tsmp\0",
    u"Sample Movie Reader 1.0",
    open_file,
    close_file,
    info_get,
    read_video,
    read_audio,
    NULL,
    NULL,
    NULL,
};

TV_EXPORT INPUT_PLUGIN_TABLE* GetInputPluginTable(void) { return &table; }
