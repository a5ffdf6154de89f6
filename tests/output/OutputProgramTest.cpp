// The outputs inside the program's own start-up (in this process, headless): a project
// opened as the command line opens one, its objects' pictures drawn by the registered
// "標準描画" and their sound mixed by "音声再生", rendered by the program's render workers.
// The inputs are test kinds entered into the effect registry after start-up, so the frames
// depend on nothing but the outputs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "app/Startup.h"
#include "edit/EditService.h"
#include "effect/BuiltinEffect.h"
#include "media/AudioBuffer.h"
#include "media/GpuTestSupport.h"
#include "media/RenderBuffer.h"
#include "platform/ui/MainThread.h"
#include "render/RenderAudioWorker.h"
#include "render/RenderService.h"
#include "render/RenderVideoWorker.h"
#include "system/Text.h"
#include "window/WindowService.h"

namespace fs = std::filesystem;

namespace {

using GpuTest::Pixel;

// A picture of one premultiplied colour: "幅" x "高さ", colour "赤", "緑", "青", "不透明度".
class SolidPicture : public Effect::BuiltinEffect<SolidPicture> {
public:
    SolidPicture() : BuiltinEffect(u"テスト単色", kInput, kVideo, 1, u"", rows()) {}
    void inputVideo(std::unique_ptr<Media::ResourceBuffer>& out, Render::RenderSection& s) override
    {
        auto value = [&](size_t i) { return float(table.number(i).getCurrentValue(s)); };
        const uint32_t w = uint32_t(value(0)), h = uint32_t(value(1));
        const float a = value(5);
        std::vector<uint16_t> halves(size_t(w) * h * 4);
        for (size_t i = 0; i < size_t(w) * h; ++i)
            for (size_t c = 0; c < 4; ++c)
                halves[i * 4 + c] = GpuTest::floatToHalf(c == 3 ? a : value(2 + c) * a);
        out = std::make_unique<Media::ResourceBuffer>(0, 0);
        out->assignPixels(10, w, h, halves.data(), w * 8);
    }

private:
    static std::span<const Effect::ItemDecl> rows()
    {
        static const Effect::ItemDecl table[] = {
            Effect::Items::number(u"幅", 1, 0, 4096),
            Effect::Items::number(u"高さ", 1, 0, 4096),
            Effect::Items::number(u"赤", 1, 0, 1, 0.001),
            Effect::Items::number(u"緑", 1, 0, 1, 0.001),
            Effect::Items::number(u"青", 1, 0, 1, 0.001),
            Effect::Items::number(u"不透明度", 1, 0, 1, 0.001),
        };
        return table;
    }
};

// A sound of one constant value in both channels, "値", the frame's samples long.
class ConstantSound : public Effect::BuiltinEffect<ConstantSound> {
public:
    ConstantSound() : BuiltinEffect(u"テスト定常音", kInput, kAudio, 2, u"", rows()) {}
    void inputAudio(std::unique_ptr<Media::AudioBuffer>& out, Render::RenderSection& s) override
    {
        const float v = float(table.number(0).getCurrentValue(s));
        out = std::make_unique<Media::AudioBuffer>();
        out->allocate(Render::RenderSection::getFrameSampleRange(s).count, 2);
        for (int32_t i = 0; i < out->getSamples(); ++i)
            out->getChannel(0)[i] = out->getChannel(1)[i] = v;
    }

private:
    static std::span<const Effect::ItemDecl> rows()
    {
        static const Effect::ItemDecl table[] = {Effect::Items::number(u"値", 0.5, -1, 1, 0.001)};
        return table;
    }
};

std::string object(int index, int layer, int start, int end, const std::vector<std::string>& effects)
{
    std::string text = "[" + std::to_string(index) + "]\nlayer=" + std::to_string(layer) + "\nframe="
        + std::to_string(start) + "," + std::to_string(end) + "\n";
    for (size_t i = 0; i < effects.size(); ++i)
        text += "[" + std::to_string(index) + "." + std::to_string(i) + "]\neffect.name=" + effects[i] + "\n";
    return text;
}

constexpr int kWidth = 64;
constexpr int kHeight = 36;

// The frame as floats, read back from the frame target.
std::vector<Pixel> renderFrame(int32_t frame)
{
    std::promise<std::vector<Pixel>> result;
    Render::RenderService::get()->videoWorker().requestTask(Render::kOneOffTask, frame,
        [&](int32_t, Media::RenderBuffer& target, Anchor::AnchorList&) {
            auto copy = target.copyToResourceBuffer(true);
            std::vector<uint16_t> halves(size_t(copy->getWidth()) * copy->getHeight() * 4);
            copy->readBack(halves.data(), copy->getWidth() * 8);
            std::vector<Pixel> pixels(halves.size() / 4);
            for (size_t i = 0; i < pixels.size(); ++i)
                for (size_t c = 0; c < 4; ++c)
                    pixels[i][c] = GpuTest::halfToFloat(halves[i * 4 + c]);
            result.set_value(std::move(pixels));
        });
    return result.get_future().get();
}

// The frame's sound, left and right.
std::pair<std::vector<float>, std::vector<float>> renderSound(int32_t frame)
{
    std::promise<std::pair<std::vector<float>, std::vector<float>>> result;
    Render::RenderService::get()->audioWorker().requestTask(Render::kOneOffTask, frame,
        [&](int32_t, Media::AudioBuffer& buffer) {
            const int32_t n = buffer.getSamples();
            const float* left = buffer.getChannel(0);
            const float* right = buffer.getChannel(buffer.getChannels() > 1 ? 1 : 0);
            result.set_value({std::vector<float>(left, left + n), std::vector<float>(right, right + n)});
        });
    return result.get_future().get();
}

TEST(OutputProgram, TheRegisteredOutputsDrawAndMixTheOpenedProjectsObjects)
{
    const fs::path project = fs::temp_directory_path() / ("tarvok2-outputs-" + std::to_string(::getpid()) + ".tvp2");
    {
        std::ofstream file(project);
        file << "[project]\nversion=2001900\n[scene.0]\nscene=0\nvideo.width=" << kWidth
             << "\nvideo.height=" << kHeight << "\nvideo.rate=30000\nvideo.scale=1001\naudio.rate=48000\n"
             // A grey frame; over it a 10 x 6 colour moved by (20, -10), multiplied in.
             << object(0, 0, 0, 9, {"テスト単色\n幅=64\n高さ=36\n赤=0.5\n緑=0.5\n青=0.5", "標準描画"})
             << object(1, 1, 0, 9,
                    {"テスト単色\n幅=10\n高さ=6\n赤=1\n緑=0.5\n青=0.25", "標準描画\nX=20\nY=-10\n合成モード=乗算"})
             // Half of the left away, then half the volume and the right silenced.
             << object(2, 2, 0, 4, {"テスト定常音\n値=0.5", "音声再生\n左右=50"})
             << object(3, 2, 5, 9, {"テスト定常音\n値=0.5", "音声再生\n音量=50\n左右=-100"});
    }

    bool checked = false;
    const int code = App::runProgram([&] {
        Platform::postToMainThread([] { Window::WindowService::get()->close(); });
        auto& effects = *Effect::EffectService::get();
        ASSERT_TRUE(effects.registerEffect<SolidPicture>());
        ASSERT_TRUE(effects.registerEffect<ConstantSound>());
        auto& edit = *Edit::EditService::get();
        ASSERT_TRUE(edit.loadProject(System::Utf8ToWide(project.string()), false, true));

        const std::vector<Pixel> frame = renderFrame(3);
        ASSERT_EQ(frame.size(), size_t(kWidth * kHeight));
        // The colour's middle lands at (32 + 20, 18 - 10): columns 47 to 56, rows 5 to 10.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const bool inside = x >= 47 && x <= 56 && y >= 5 && y <= 10;
                const Pixel expected = inside ? Pixel{0.5f, 0.25f, 0.125f, 1} : Pixel{0.5f, 0.5f, 0.5f, 1};
                const Pixel& got = frame[size_t(y * kWidth + x)];
                for (int c = 0; c < 4; ++c)
                    ASSERT_NEAR(got[c], expected[c], 1.0f / 512) << "(" << x << ", " << y << ") channel " << c;
            }

        // 30000/1001 at 48 kHz: frames of 1601 or 1602 samples, 16016 in ten.
        size_t total = 0;
        for (int32_t f = 0; f <= 9; ++f) {
            const auto [left, right] = renderSound(f);
            total += left.size();
            const float wantLeft = 0.25f, wantRight = f <= 4 ? 0.5f : 0.0f;
            for (size_t i = 0; i < left.size(); ++i) {
                ASSERT_FLOAT_EQ(left[i], wantLeft) << "frame " << f << " sample " << i;
                ASSERT_FLOAT_EQ(right[i], wantRight) << "frame " << f << " sample " << i;
            }
        }
        EXPECT_EQ(total, 16016u);
        checked = true;
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(checked);
    fs::remove(project);
}

} // namespace
