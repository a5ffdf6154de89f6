// The sound tracks of a movie file through the real program: tarvok2-render opens a project
// whose sound objects play one track each of an AVI file with three, and writes the sound out.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/MultiTrackMovie.h"
#include "app/ProjectText.h"
#include "app/RenderFixture.h"

namespace fs = std::filesystem;
using TestSupport::object;
using TestSupport::sceneHeader;

namespace {

class AudioTrackRenderTest : public TestSupport::RenderFixture {};

// Three objects one after the other, ten frames each (1600 samples a frame), choosing tracks
// 0, 1 and 2 of the file: each plays its own track's level, the first the first track.
TEST_F(AudioTrackRenderTest, EachObjectPlaysTheTrackItChoosesOfAnAviFileWithThree)
{
    const fs::path movie = run.root / "media" / "tracks.avi";
    ASSERT_TRUE(TestSupport::writeThreeTrackAvi(movie)) << "ffmpeg could not make the movie";
    std::string project = sceneHeader(64, 64);
    for (int track = 0; track < 3; ++track)
        project += object(track, track, track * 10, track * 10 + 9,
            {"音声ファイル\nファイル=" + movie.string() + "\nトラック=" + std::to_string(track), "音声再生"});
    render(project, 0, 29, true);
    const std::vector<float> out = samples();
    ASSERT_EQ(out.size(), size_t(30 * 1600 * 2));
    for (size_t i = 0; i < out.size(); ++i) {
        const size_t track = i / 2 / 1600 / 10;
        ASSERT_NEAR(out[i], TestSupport::kTrackLevels[track], 1e-4)
            << "track " << track << ", sample " << i / 2 << " channel " << i % 2;
    }
}

} // namespace
