// The sound analyses through the real program: a script rendered by tarvok2-render asks
// obj.getaudio for the band spectrum and the Fourier magnitudes of a WAV file's stretch under
// the frame, and logs some of them; they are the analyses of exactly those samples.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/ProjectText.h"
#include "app/RenderFixture.h"
#include "media/AudioBuffer.h"

namespace {

class AudioAnalysisRenderTest : public TestSupport::RenderFixture {};

// The numbers of the logged line that begins with the label.
std::vector<double> loggedValues(const std::string& log, const std::string& label)
{
    const size_t at = log.find("] " + label + " ");
    if (at == std::string::npos)
        return {};
    std::istringstream line(log.substr(at + label.size() + 3, log.find('\n', at) - at - label.size() - 3));
    std::vector<double> values;
    double v = 0;
    while (line >> v)
        values.push_back(v);
    return values;
}

TEST_F(AudioAnalysisRenderTest, ScriptsReadTheSpectrumAndFourierMagnitudesOfTheFramesSound)
{
    namespace fs = std::filesystem;
    run.writeFile(run.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=2\r\n");
    const fs::path wave = run.root / "media" / "sine.wav";
    fs::create_directories(wave.parent_path());
    TestSupport::writeSine(wave, 1);

    // Frame 3 at 30 per second: the 1600 samples from 4800 (the labels carry the frame, as
    // the program may draw others on its way). The pick lists are 1-based, and cover the
    // tone's bins, the bands below 512 and the interpolated ones above.
    const std::string script = "local function show(label, kind, size, picks) "
                               "local n, rate, t = obj.getaudio(nil, '" + wave.string() + "', kind, size) "
                               "local text = label .. '@' .. obj.frame .. ' ' .. n "
                               "for _, i in ipairs(picks) do text = text .. string.format(' %.4f', t[i]) end "
                               "debug_print(text) end "
                               "show('fourier', 'fourier', 1, {1, 43, 44, 100, 700}) "
                               "show('bands10', 'spectrum', 10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) "
                               "show('bands100', 'spectrum', 100, {8, 30, 60, 100}) "
                               "show('bands700', 'spectrum', 700, {60, 200, 350, 700})";
    render(TestSupport::sceneHeader(64, 64)
            + TestSupport::object(0, 0, 0, 9, {"図形\nサイズ=8", "標準描画", "スクリプト制御\nスクリプト=" + script}),
        3, 3);
    const std::string log = run.allLogText(run.dataFolder() / "Log");

    // The same samples analysed here: the file's 16-bit values x 2^-15, both channels.
    const std::string bytes = run.readFile(wave);
    Media::AudioBuffer sound;
    sound.allocate(1600, 2);
    for (int32_t i = 0; i < 1600; ++i)
        for (int32_t c = 0; c < 2; ++c) {
            int16_t v = 0;
            std::memcpy(&v, bytes.data() + 44 + (size_t(4800 + i) * 2 + size_t(c)) * 2, 2);
            sound.getChannel(c)[i] = float(v) / 32768.0f;
        }
    const struct {
        const char* label;
        std::vector<float> values;
        std::vector<int> picks;
    } cases[] = {
        {"fourier@3", sound.getFourier(), {1, 43, 44, 100, 700}},
        {"bands10@3", sound.getSpectrum(10), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"bands100@3", sound.getSpectrum(100), {8, 30, 60, 100}},
        {"bands700@3", sound.getSpectrum(700), {60, 200, 350, 700}},
    };
    for (const auto& c : cases) {
        const std::vector<double> seen = loggedValues(log, c.label);
        ASSERT_EQ(seen.size(), c.picks.size() + 1) << c.label << "\n" << log;
        EXPECT_EQ(seen[0], double(c.values.size())) << c.label;
        for (size_t i = 0; i < c.picks.size(); ++i) {
            const double expected = c.values[size_t(c.picks[i] - 1)];
            EXPECT_NEAR(seen[i + 1], expected, 0.001 + 1e-5 * expected) << c.label << " value " << c.picks[i];
        }
    }
}

} // namespace
