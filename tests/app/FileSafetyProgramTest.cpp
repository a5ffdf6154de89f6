// Files from outside through the real program in automation mode: what is no project is
// refused and kept, a project cut short says so, a hand-edited settings file cannot stop a
// start, pictures whose headers lie or whose decoding would take minutes are refused before
// their memory is taken, a missing picture is logged once, and what a killed export left
// behind goes.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/ProgramRun.h"
#include "app/ProjectText.h"
#include "platform/PictureRecipes.h"

namespace fs = std::filesystem;
using TestSupport::ProgramRun;

namespace {

// A 64 x 48, 30 fps scene with one figure on frames 0 to 9, and a second, empty scene.
const std::string kProject = "[project]\r\nversion=2001900\r\nfile=\r\ndisplay.scene=1\r\n"
                             "[scene.0]\r\nscene=0\r\nvideo.width=64\r\nvideo.height=48\r\nvideo.rate=30\r\n"
                             "video.scale=1\r\naudio.rate=48000\r\n"
                             "[scene.1]\r\nscene=1\r\nname=second\r\nvideo.width=64\r\nvideo.height=48\r\n"
                             "video.rate=30\r\nvideo.scale=1\r\n"
                             "[0]\r\nlayer=0\r\nframe=0,9\r\n[0.0]\r\neffect.name=図形\r\n[0.1]\r\neffect.name=標準描画\r\n"
                             "拡大率=100.000\r\n";

std::string runWith(ProgramRun& program, const std::string& settings, const std::string& answers,
    const fs::path& project = {})
{
    return program.runSteps(answers, settings, project);
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

size_t count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

} // namespace

// Opened and then saved with Ctrl+S, a file that is no project used to become an empty
// project bound to its path, and the save replaced the file.
TEST(FileSafetyProgram, AFileThatIsNoProjectIsRefusedAndTheSaveAsksWhereInstead)
{
    ProgramRun program;
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"movie.tvp2", "RIFF\x10\x00\x00\x00" "AVI LIST\x04\x00\x00\x00hdrl" + std::string(4096, '\x7f')},
        {"empty.tvp2", ""},
        {"returns.tvp2", std::string(300, '\r')},
        {"zeros.tvp2", std::string(300, '\0')},
        {"text.tvp2", "a note\r\nsize=3\r\n"},
    };
    std::string answers = "[";
    for (const Case& c : cases) {
        program.writeFile(program.root / c.name, c.bytes);
        answers += R"({"menu": ["ファイル", "プロジェクトを開く"]}, {"dialog": "open", "path": ")"
            + (program.root / c.name).string() + R"("}, )";
    }
    // Far beyond any project: refused by its size, without reading it.
    const fs::path huge = program.root / "huge.tvp2";
    program.writeFile(huge, "");
    fs::resize_file(huge, uint64_t(2) << 30);
    answers += R"({"menu": ["ファイル", "プロジェクトを開く"]}, {"dialog": "open", "path": ")" + huge.string()
        + R"("}, {"key": "Ctrl+S"}, {"dialog": "save", "button": "Cancel"}])";
    const std::string log = runWith(program, "", answers);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(program.readFile(program.root / c.name), c.bytes);
        // The box names the file and says why.
        EXPECT_TRUE(has(log, "message box [Tarvok Plenar2]\nプロジェクトの読み込みに失敗しました\n"
                                 + (program.root / c.name).string() + "\nnot a project file.\n"))
            << log;
    }
    EXPECT_EQ(fs::file_size(huge), uint64_t(2) << 30);
    EXPECT_TRUE(has(log, "message box [Tarvok Plenar2]\nプロジェクトの読み込みに失敗しました\n" + huge.string()
                             + "\nproject file too large. (at most "))
        << log;
    EXPECT_EQ(count(log, "show error dialog.\nプロジェクトの読み込みに失敗しました"), std::size(cases) + 1) << log;
    // No path was taken over: the save asks where, and nothing was written.
    EXPECT_TRUE(has(log, "save file dialog [save]")) << log;
    EXPECT_FALSE(has(log, "save project file :")) << log;
}

// A byte-order mark before "[project]" cost the section (and the scene it names); a file cut
// short inside its last line loaded as if whole.
TEST(FileSafetyProgram, AByteOrderMarkKeepsTheProjectSectionAndACutShortFileSaysWhatIsLost)
{
    ProgramRun marked;
    const fs::path withMark = marked.root / "marked.tvp2";
    marked.writeFile(withMark, "\xEF\xBB\xBF" + kProject);
    const std::string log = runWith(marked, "", R"([{"show": ["ファイル"]}])", withMark);
    EXPECT_TRUE(has(log, "set current scnene [second](1)")) << log;
    EXPECT_FALSE(has(log, "illegal format")) << log;

    ProgramRun cut;
    const fs::path shortened = cut.root / "cut.tvp2";
    cut.writeFile(shortened, kProject.substr(0, kProject.size() - 7)); // inside "拡大率=100.000"
    const std::string cutLog = runWith(cut, "", R"([{"show": ["ファイル"]}])", shortened);
    EXPECT_TRUE(has(cutLog, "project file cut short: " + shortened.string() + " line 26 in [0.1]")) << cutLog;
    EXPECT_TRUE(has(cutLog, "show error dialog.\nプロジェクトファイルが途中で切れています")) << cutLog;
    // What is there is loaded.
    EXPECT_TRUE(has(cutLog, "set current scnene [second](1)")) << cutLog;
}

// Each of these values stopped the start (a window too large for its back buffer, "nan"
// where a number was read with the conversion that throws).
TEST(FileSafetyProgram, SettingsOutOfRangeOrNoNumbersFallBackToTheirDefaultsWithAWarning)
{
    ProgramRun program;
    const std::string log = runWith(program,
        "[Window]\r\nw=20000\r\nh=-5\r\n[Player]\r\nVisibleLevelMeter=nan\r\n"
        "[Setting]\r\nSlideMouseHidden=nan\r\nSliderCursorHidden=nan\r\n",
        R"([{"show": ["ファイル"]}])");
    const std::string file = "file=" + (program.dataFolder() / "tarvok2.ini").string();
    for (const char* key : {"section=Window key=w", "section=Window key=h", "section=Player key=VisibleLevelMeter",
             "section=Setting key=SlideMouseHidden", "section=Setting key=SliderCursorHidden"}) {
        SCOPED_TRACE(key);
        const size_t at = log.find(key);
        ASSERT_NE(at, std::string::npos) << log;
        const size_t line = log.rfind("[WARN]", at);
        ASSERT_NE(line, std::string::npos) << log;
        EXPECT_TRUE(has(log.substr(line, at - line), file)) << log.substr(line, at - line + 40);
    }
    // The values not taken do not go back into the file.
    const std::string written = program.readFile(program.dataFolder() / "tarvok2.ini");
    EXPECT_FALSE(has(written, "w=20000\r\n") || has(written, "h=-5\r\n")) << written;
}

namespace {

// The ERROR entries of the log (with the lines they go on over) that name the file.
size_t errorsNaming(const std::string& log, const std::string& path)
{
    size_t errors = 0;
    for (size_t at = log.find("[ERROR]"); at != std::string::npos; at = log.find("[ERROR]", at + 1)) {
        const size_t end = log.find("\n[", at + 1);
        if (has(log.substr(at, end == std::string::npos ? std::string::npos : end - at), path))
            ++errors;
    }
    return errors;
}

// Renders frames 0 to 5 of the project with tarvok2-render; the log of the run.
std::string renderProject(ProgramRun& program, const std::string& project)
{
    const fs::path path = program.root / "pictures.tvp2";
    program.writeFile(program.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=2\r\n");
    program.writeFile(path, project);
    program.startTool(TARVOK2_RENDER_BINARY,
        {QString::fromStdString(path.string()), QString::fromStdString((program.root / "out").string()), "--frames",
            "0-5"});
    EXPECT_TRUE(program.waitForExit(180000)) << program.standardError();
    EXPECT_EQ(program.exitCode(), 0) << program.standardError();
    return program.allLogText(program.dataFolder() / "Log");
}

} // namespace

// A picture's header may claim any size, and padding makes a small file look large enough
// for it: a comment in a JPEG, a short run-length stream or too few rows in a BMP. Decoding
// such a picture cost gigabytes and up to a minute, since the decoders fill what the data
// does not cover; a progressive JPEG of hundreds of scans costs a pass over the whole
// picture per scan; and a real picture of 16384 x 16384 is more than the program decodes.
// Each is refused from what its file holds before its memory is taken, with the reason,
// logged once per file like a missing BMP or TGA.
TEST(FileSafetyProgram, PicturesAreJudgedByWhatTheirDataHoldsBeforeDecoding)
{
    namespace P = TestSupport::Pictures;
    ProgramRun program;
    const struct {
        const char* name;
        std::string bytes;
        std::string error; // "" for a missing file
    } pictures[] = {
        {"padded.jpg", P::paddedJpeg(11000, 11000, 40000),
            "image size beyond what the file holds: 11000 x 11000 from 1 bytes of picture data"},
        {"runs.bmp", P::bmp(11000, 11000, 8, 1, P::runsOfZero(40000)),
            "image size beyond what the file holds: 11000 x 11000 from 40000 bytes of picture data"},
        {"rows.bmp", P::bmp(11000, 11000, 24, 0, std::string(40000, '\0')),
            "image size beyond what the file holds: 11000 x 11000 from 40000 bytes of picture data"},
        {"scans.jpg", P::progressiveJpeg(11000, 11000, 240, true),
            "image file takes too long to decode: 242 scans over 11000 x 11000"},
        {"many.jpg", P::progressiveJpeg(64, 64, 300, true), "image file has too many scans: 302 (at most 256"},
        {"zeros.png", P::zeroPng(16384, 16384), "image too large: 16384 x 16384 is 268435456 pixels"},
        {"missing.bmp", {}, {}},
        {"missing.tga", {}, {}},
    };
    std::string project = TestSupport::sceneHeader(32, 32);
    int index = 0;
    for (const auto& p : pictures) {
        if (!p.bytes.empty())
            program.writeFile(program.root / p.name, p.bytes);
        project += TestSupport::object(index, index, 0, 5,
            {"画像ファイル\nファイル=" + (program.root / p.name).string(), "標準描画"});
        ++index;
    }
    const std::string log = renderProject(program, project);
    for (const auto& p : pictures) {
        SCOPED_TRACE(p.name);
        const std::string path = (program.root / p.name).string();
        if (!p.error.empty()) {
            EXPECT_TRUE(has(log, p.error) && has(log, path + ")")) << log;
        }
        // Each file is named by one error line.
        EXPECT_EQ(errorsNaming(log, path), 1u) << log;
    }
    EXPECT_LT(TestSupport::peakChildMiB(), 800.0);
}

// Pictures that hold what they claim are read: a PNG of zeros compressed as well as
// deflate can, a progressive JPEG as an encoder writes it, and a BMP with all its rows.
TEST(FileSafetyProgram, PicturesThatHoldWhatTheyClaimAreRead)
{
    namespace P = TestSupport::Pictures;
    ProgramRun program;
    QImage photo(1600, 1200, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb((x * 7 + y) & 255, (y * 3) & 255, 128));
    QImageWriter writer(QString::fromStdString((program.root / "photo.jpg").string()), "jpeg");
    writer.setProgressiveScanWrite(true);
    ASSERT_TRUE(writer.write(photo));
    program.writeFile(program.root / "zeros.png", P::zeroPng(4096, 4096));
    std::string rows;
    for (int y = 0; y < 1100; ++y)
        rows += std::string(size_t(1100) * 3, char(y & 255)) + std::string(size_t(4 - 1100 * 3 % 4) % 4, '\0');
    program.writeFile(program.root / "rows.bmp", P::bmp(1100, 1100, 24, 0, rows));
    std::string project = TestSupport::sceneHeader(32, 32);
    int index = 0;
    for (const char* name : {"photo.jpg", "zeros.png", "rows.bmp"})
        project += TestSupport::object(index, index, index, index,
            {"画像ファイル\nファイル=" + (program.root / name).string(), "標準描画"}), ++index;
    const std::string log = renderProject(program, project);
    for (const char* name : {"photo.jpg", "zeros.png", "rows.bmp"})
        EXPECT_EQ(errorsNaming(log, (program.root / name).string()), 0u) << name << log;
    // The photo covers the 32 x 32 frame.
    const QImage first(QString::fromStdString((program.root / "out" / "frame_000000.png").string()));
    ASSERT_FALSE(first.isNull());
    EXPECT_GT(qAlpha(first.pixel(16, 16)), 250);
}

// An SVG figure may declare an entity of some tens of thousands of characters and reference
// it thousands of times: each reference is parsed, kept and drawn again. 2,000 references in
// a text took 20 seconds and a gigabyte at every draw, 20,000 in an attribute more memory
// than the machine had. The whole expansion of a document is bounded, so both are refused
// at once; a document that references its entities a few times still draws.
TEST(FileSafetyProgram, SvgEntitiesReferencedThousandsOfTimesAreRefused)
{
    namespace P = TestSupport::Pictures;
    ProgramRun program;
    program.writeFile(program.root / "text.svg", P::entitySvg(2000, false));
    program.writeFile(program.root / "attribute.svg", P::entitySvg(20000, true));
    program.writeFile(program.root / "few.svg",
        "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [<!ENTITY red \"#ff0000\">]>\n"
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64">)"
        R"(<rect width="64" height="32" fill="&red;"/><rect y="32" width="64" height="32" fill="&red;"/></svg>)");
    std::string project = TestSupport::sceneHeader(32, 32);
    int index = 0;
    for (const char* name : {"text.svg", "attribute.svg", "few.svg"})
        project += TestSupport::object(index, 0, index, index,
            {"図形\n図形の種類=" + (program.root / name).string() + "\nサイズ=32\n色=00ff00", "標準描画"}), ++index;
    const std::string log = renderProject(program, project);
    for (const char* name : {"text.svg", "attribute.svg"})
        EXPECT_TRUE(has(log, "SVG document expands its entities too often. in Media::SvgDocument::SvgDocument() ["
                        + (program.root / name).string() + "]"))
            << name << log;
    for (int frame : {0, 1}) {
        char file[32];
        std::snprintf(file, sizeof file, "frame_%06d.png", frame);
        const QImage out(QString::fromStdString((program.root / "out" / file).string()));
        ASSERT_FALSE(out.isNull());
        EXPECT_EQ(qAlpha(out.pixel(16, 16)), 0) << file;
    }
    // Drawn in one colour, it takes the figure's.
    const QImage few(QString::fromStdString((program.root / "out" / "frame_000002.png").string()));
    ASSERT_FALSE(few.isNull());
    EXPECT_EQ(QColor(few.pixel(16, 16)).rgb(), qRgb(0, 255, 0));
    EXPECT_LT(TestSupport::peakChildMiB(), 800.0);
}

// A killed export leaves its hidden, unfinished file beside the target; the next start
// clears the folders the dialogs remember, the next export its own folder.
TEST(FileSafetyProgram, WhatKilledExportsLeftIsRemovedAtTheNextStartAndExport)
{
    ProgramRun program;
    const fs::path remembered = program.root / "remembered";
    const fs::path target = program.root / "target";
    fs::create_directories(remembered);
    fs::create_directories(target);
    const fs::path stale[] = {remembered / ".old.avi.0123456789abcdef.tmp", target / ".other.avi.fedcba9876543210.tmp"};
    for (const fs::path& file : stale)
        program.writeFile(file, "partial");
    // Not a temporary of the program's writers: left alone.
    const fs::path kept = target / ".notes.tmp";
    program.writeFile(kept, "mine");
    const fs::path project = program.root / "p.tvp2";
    program.writeFile(project, kProject);
    const std::string log = runWith(program, "[FileDialog]\r\n*.avi=" + remembered.string() + "\r\n",
        R"([{"menu": ["ファイル", "ファイル出力", "AVIファイル出力"]},
            {"dialog": "AVIファイル出力", "path": ")" + (target / "o.avi").string() + R"("}])", project);
    EXPECT_TRUE(has(log, "export file complete")) << log;
    for (const fs::path& file : stale)
        EXPECT_FALSE(fs::exists(file)) << file;
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_TRUE(fs::exists(target / "o.avi"));
}
