/*
 * Reads through the streams a file declares, video first and then audio, and tallies the outcomes;
 * a null result counts as neither success nor failure.
 */
#include "plugin/InputFileCheck.h"

#include <algorithm>
#include <exception>

namespace Plugin::InputFileCheck {

Result readAll(InputFile& file, int32_t maxFrames, int32_t maxBlocks)
{
    Result result;
    const InputFile::Info& info = file.getInfo();
    if (info.flags & InputFile::kFlagVideo) {
        const int32_t frames = std::min(info.frameCount, maxFrames);
        // The bound is inclusive: a file of 10 frames under a limit of 64 gets reads 0 to 10, the
        // last past its end.
        for (int32_t frame = 0; frame <= frames; ++frame) {
            try {
                if (file.readVideo(frame))
                    ++result.frames;
            } catch (const std::exception&) {
                ++result.failures;
            }
        }
    }
    if (info.flags & InputFile::kFlagAudio) {
        // The rate check avoids a division by zero. 96000 samples at 48000 give 3, so blocks 0 to
        // 3 are read.
        const int64_t seconds = info.sampleRate > 0 ? info.sampleCount / info.sampleRate + 1 : 1;
        const int32_t blocks = int32_t(std::min<int64_t>(seconds, maxBlocks));
        for (int32_t block = 0; block <= blocks; ++block) {
            try {
                if (file.readAudio(block))
                    ++result.blocks;
            } catch (const std::exception&) {
                ++result.failures;
            }
        }
    }
    return result;
}

} // namespace Plugin::InputFileCheck
