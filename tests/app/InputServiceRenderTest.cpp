// The input service through the real program: tarvok2-render opens a project whose objects
// show files that only the second reader of their extension can read, files routed by a
// reader's own extension list, and files no reader opens; and keeps movies open between
// frames only as many as its cache holds.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <filesystem>
#include <string>

#include "app/MultiTrackMovie.h"
#include "app/ProjectText.h"
#include "app/RenderFixture.h"
#include "app/Yuy2Avi.h"
#include "platform/os/FileTrust.h"

using TestSupport::object;
using TestSupport::sceneHeader;

namespace {

namespace fs = std::filesystem;

class InputServiceRenderTest : public TestSupport::RenderFixture {
protected:
    std::string log() const { return run.allLogText(run.dataFolder() / "Log"); }
    static size_t count(const std::string& text, const std::string& what)
    {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }
    // A 32-bit BMP of straight-alpha pixels (b, g, r, a): the uncompressed reader keeps the
    // alpha; the image library's reader takes such a file as opaque.
    void writeBgraBmp(const fs::path& path, int side, uint8_t b, uint8_t g, uint8_t r, uint8_t a) const
    {
        std::string file(54, '\0');
        auto put = [&](size_t at, uint32_t value, int bytes) {
            for (int i = 0; i < bytes; ++i)
                file[at + size_t(i)] = char((value >> (8 * i)) & 0xff);
        };
        const uint32_t data = uint32_t(side * side * 4);
        file[0] = 'B';
        file[1] = 'M';
        put(2, 54 + data, 4);
        put(10, 54, 4);
        put(14, 40, 4);
        put(18, uint32_t(side), 4);
        put(22, uint32_t(side), 4);
        put(26, 1, 2);
        put(28, 32, 2);
        put(34, data, 4);
        for (int i = 0; i < side * side; ++i)
            file += std::string{char(b), char(g), char(r), char(a)};
        run.writeFile(path, file);
    }
};

TEST_F(InputServiceRenderTest, AFileGoesToTheReadersOfItsExtensionUntilOneOpensIt)
{
    fs::create_directories(run.root / "media");
    // An 8-bit palette BMP: the uncompressed reader, asked first, refuses it; the second
    // reader of bmp opens it.
    QImage palette(8, 8, QImage::Format_Indexed8);
    palette.setColorTable({qRgb(0, 0, 255), qRgb(255, 255, 0)});
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            palette.setPixel(x, y, x < 4 ? 0 : 1);
    const fs::path bmp = run.root / "media" / "palette.bmp";
    ASSERT_TRUE(palette.save(QString::fromStdString(bmp.string()), "BMP"));
    ASSERT_EQ(QImage(QString::fromStdString(bmp.string())).depth(), 8);
    // An AVI named .divx, which the AVI reader claims through its "ext" list alone.
    const fs::path divx = run.root / "media" / "clip.divx";
    run.writeFile(divx, TestSupport::yuy2Avi(8, 8, 235, 128, 128));
    const fs::path unknown = run.root / "media" / "clip.xyz";
    run.writeFile(unknown, TestSupport::yuy2Avi(8, 8, 235, 128, 128));
    const fs::path alpha = run.root / "media" / "alpha.bmp";
    writeBgraBmp(alpha, 8, 0, 0, 255, 128);
    const fs::path broken = run.root / "media" / "broken.avi";
    run.writeFile(broken, "RIFF and nothing an AVI reader could read");
    run.writeFile(run.dataFolder() / "tarvok2.ini",
        "[Logger]\r\nFileLogLevel=2\r\n[Input.AVI/AVI2 File Reader]\r\next=avi,divx\r\n");

    render(sceneHeader(64, 32) + object(0, 0, 0, 0, {"画像ファイル\nファイル=" + bmp.string(), "標準描画\nX=-16"})
            + object(1, 1, 0, 0, {"動画ファイル\nファイル=" + divx.string(), "標準描画\nX=16"})
            + object(2, 2, 0, 0, {"動画ファイル\nファイル=" + unknown.string(), "標準描画"})
            + object(3, 3, 0, 0, {"動画ファイル\nファイル=" + broken.string(), "標準描画"})
            + object(4, 4, 0, 0, {"音声ファイル\nファイル=" + divx.string(), "音声再生"})
            + object(5, 5, 0, 0, {"画像ファイル\nファイル=" + alpha.string(), "標準描画\nY=10"})
            + object(6, 6, 0, 0, {"動画ファイル\nファイル=:c" + divx.string(), "標準描画"}),
        0, 0, true);
    const QImage out = frame(0);
    // The picture, centred on (16, 16): blue left, yellow right.
    EXPECT_EQ(out.pixelColor(13, 16), QColor(0, 0, 255));
    EXPECT_EQ(out.pixelColor(18, 16), QColor(255, 255, 0));
    // The movie, centred on (48, 16): white from Y 235.
    const QColor movie = out.pixelColor(48, 16);
    EXPECT_EQ(movie.alpha(), 255);
    EXPECT_GT(movie.red(), 240);
    EXPECT_EQ(out.pixelColor(32, 2).alpha(), 0) << "the files no reader opened show nothing";
    // The 32-bit BMP, centred on (32, 26), through the uncompressed reader: half transparent.
    EXPECT_NEAR(out.pixelColor(32, 26).alpha(), 128, 1);

    const std::string text = log();
    EXPECT_NE(text.find("open media file [" + bmp.string() + "]:0"), std::string::npos) << text;
    EXPECT_NE(text.find("not supported file. in Plugin::InputService::openFile() [" + unknown.string() + "]"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("can not open file. in Plugin::InputService::openFile() [" + broken.string() + "]"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("file is no audio. in Plugin::InputService::openFile() [" + divx.string() + "]"),
        std::string::npos)
        << text;
    // A track prefix past track 50 (":" and "c", 51), named with the path as given.
    EXPECT_NE(text.find("invalid track index. in Plugin::InputService::openFile() [:c" + divx.string() + "]"),
        std::string::npos)
        << text;

    // The image library's reader put first by its "priority": it opens the 32-bit BMP, opaque.
    fs::remove_all(run.dataFolder() / "Log");
    run.writeFile(run.dataFolder() / "tarvok2.ini",
        "[Logger]\r\nFileLogLevel=2\r\n[Input.WIC image file reader]\r\npriority=-1\r\n");
    render(sceneHeader(64, 32) + object(0, 0, 0, 0, {"画像ファイル\nファイル=" + alpha.string(), "標準描画\nY=10"}), 0, 0);
    EXPECT_EQ(frame(0).pixelColor(32, 26), QColor(255, 0, 0));
}

TEST_F(InputServiceRenderTest, MoviesStayOpenBetweenFramesAsManyAsTheCacheHolds)
{
    const fs::path a = run.root / "media" / "a.avi", b = run.root / "media" / "b.avi";
    ASSERT_TRUE(TestSupport::writeThreeTrackAvi(a));
    fs::copy_file(a, b);
    const std::string project = sceneHeader(64, 32)
        + object(0, 0, 0, 5, {"動画ファイル\nファイル=" + a.string(), "標準描画\nX=-16"})
        + object(1, 1, 0, 5, {"動画ファイル\nファイル=" + b.string(), "標準描画\nX=16"});
    // Both movies stay open: each is opened once for all six frames.
    run.writeFile(run.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=2\r\n");
    render(project, 0, 5);
    std::string text = log();
    const std::string openA = "open media file [" + a.string() + "]:0", openB = "open media file [" + b.string() + "]:0";
    EXPECT_EQ(count(text, openA), 1u) << text;
    EXPECT_EQ(count(text, openB), 1u) << text;
    EXPECT_EQ(frame(5).pixelColor(16, 16).alpha(), 255);

    // Room for one: the two push each other out, and each frame opens them again.
    fs::remove_all(run.dataFolder() / "Log");
    run.writeFile(run.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=2\r\n[Input]\r\nFileHandleMax=1\r\n");
    render(project, 0, 5);
    text = log();
    EXPECT_GE(count(text, openA), 6u) << text;
    EXPECT_GE(count(text, openB), 6u) << text;
    EXPECT_EQ(frame(5).pixelColor(48, 16).alpha(), 255);
}

// Readers whose files map times to frames themselves: the movie shows the frame the reader
// names, not the frame nearest the time. One reader is a plugin file, the other is handed in
// by a general plugin; both play their 8 frames at 10 a second backwards (frame
// 7 - floor(time x 10)), each frame one colour of red 20 + 25 x frame.
TEST_F(InputServiceRenderTest, AReaderThatMapsTimesItselfChoosesTheFrameShown)
{
    const fs::path plugins = run.dataFolder() / "Plugin";
    fs::create_directories(plugins);
    fs::permissions(plugins, fs::perms::owner_all);
    std::string trust;
    for (const char* name : {"mapped_input_fixture.tvi2", "mapped_general_fixture.tvx2"}) {
        fs::copy_file(fs::path(TARVOK2_TEST_PLUGIN_DIR) / name, plugins / name);
        fs::permissions(plugins / name, fs::perms::owner_all);
        trust += "[" + std::string(name) + "]\r\ntrust=1\r\nsha256=" + Platform::sha256OfFile((plugins / name).string())
            + "\r\n";
    }
    run.writeFile(run.dataFolder() / "module.ini", trust);
    run.writeFile(run.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=2\r\n");
    const fs::path own = run.root / "own.tmap", handed = run.root / "handed.tmapg";
    run.writeFile(own, "TMAP 8 8 8 10\n");
    run.writeFile(handed, "TMAP 8 8 8 10\n");
    render(sceneHeader(64, 32) + object(0, 0, 0, 5, {"動画ファイル\nファイル=" + own.string(), "標準描画\nX=-16"})
            + object(1, 1, 0, 5, {"動画ファイル\nファイル=" + handed.string(), "標準描画\nX=16"}),
        0, 5);
    const std::string text = log();
    for (const char* line : {"register input plugin [Mapped Reader]", "register input plugin [Mapped Reader (general)]",
             "[Video] tmap -> [Mapped Reader]", "[Video] tmapg -> [Mapped Reader (general)]"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    // Scene frames at 30 a second: the times 0, 1/30 and 2/30 show frame 7, the times 4/30 and
    // 5/30 frame 6 (the nearest frames would be 0, 0, 1, 1 and 2).
    const struct {
        int frame, shown;
    } cases[] = {{0, 7}, {1, 7}, {2, 7}, {4, 6}, {5, 6}};
    for (const auto& c : cases)
        for (int x : {16, 48}) {
            const QColor pixel = frame(c.frame).pixelColor(x, 16);
            EXPECT_EQ(pixel, QColor(20 + 25 * c.shown, 64, 0)) << "frame " << c.frame << " x " << x;
        }
    // The handed-in reader joined the list after the four built-in readers and the plugin
    // file's, and took that place as its priority; its settings were written back at the end.
    const std::string settings = run.readFile(run.dataFolder() / "tarvok2.ini");
    const size_t section = settings.find("[Input.Mapped Reader (general)]");
    ASSERT_NE(section, std::string::npos) << settings;
    const size_t priority = settings.find("priority=", section);
    ASSERT_NE(priority, std::string::npos) << settings;
    EXPECT_EQ(settings.substr(priority, 11), "priority=5\r") << settings;
    EXPECT_LT(priority, settings.find("\n[", section)) << settings;
}

} // namespace
