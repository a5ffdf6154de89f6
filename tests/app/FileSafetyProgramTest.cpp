// Files from outside through the real program in automation mode: what is no project is
// refused and kept, a project cut short says so, a hand-edited settings file cannot stop a
// start, pictures whose headers lie or whose decoding would take minutes are refused before
// their memory is taken, a missing picture is logged once, and what a killed export left
// behind goes.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <sys/resource.h>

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

// A picture's header may claim any size: a few hundred bytes asking for 16384 x 16384 cost
// gigabytes and half a minute. A missing BMP or TGA was logged again in every frame.
// A JPEG of hundreds of scans is refused before its decoding starts.
TEST(FileSafetyProgram, PicturesThatCannotBeReadAreRefusedAndLoggedOncePerFile)
{
    ProgramRun program;
    // A 24-bit BMP with run-length coding (so the program's own reader passes it on), whose
    // header claims 16384 x 16384.
    std::string bmp = "BM";
    auto u32 = [](std::string& out, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(char((v >> (8 * i)) & 0xff));
    };
    auto u16 = [](std::string& out, uint16_t v) {
        out.push_back(char(v & 0xff));
        out.push_back(char(v >> 8));
    };
    u32(bmp, 118), u32(bmp, 0), u32(bmp, 54 + 1024);
    u32(bmp, 40), u32(bmp, 16384), u32(bmp, 16384), u16(bmp, 1), u16(bmp, 8), u32(bmp, 1), u32(bmp, 64);
    u32(bmp, 0), u32(bmp, 0), u32(bmp, 0), u32(bmp, 0);
    bmp += std::string(118 - bmp.size(), '\0');
    program.writeFile(program.root / "claims.bmp", bmp);
    // A small JPEG (one scan) followed by 300 start-of-scan markers: a progressive decoder
    // works through the whole picture once per scan, so thousands of tiny scans keep it busy
    // for minutes.
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImage square(8, 8, QImage::Format_RGB32);
        square.fill(Qt::red);
        ASSERT_TRUE(square.save(&buffer, "JPG"));
    }
    std::string scans = jpeg.toStdString();
    for (int i = 0; i < 300; ++i)
        scans += "\xFF\xDA";
    program.writeFile(program.root / "scans.jpg", scans);

    std::string project = TestSupport::sceneHeader(32, 32);
    const char* files[] = {"claims.bmp", "missing.bmp", "missing.tga", "scans.jpg"};
    for (int i = 0; i < 4; ++i)
        project += TestSupport::object(i, i, 0, 5,
            {"画像ファイル\nファイル=" + (program.root / files[i]).string(), "標準描画"});
    const fs::path path = program.root / "pictures.tvp2";
    program.writeFile(program.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=2\r\n");
    program.writeFile(path, project);
    program.startTool(TARVOK2_RENDER_BINARY,
        {QString::fromStdString(path.string()), QString::fromStdString((program.root / "out").string()), "--frames",
            "0-5"});
    ASSERT_TRUE(program.waitForExit(120000)) << program.standardError();
    ASSERT_EQ(program.exitCode(), 0) << program.standardError();
    const std::string log = program.allLogText(program.dataFolder() / "Log");

    EXPECT_TRUE(has(log, "image size beyond what the file holds: 16384 x 16384 from 118 bytes ("
                        + (program.root / "claims.bmp").string())) << log;
    EXPECT_TRUE(has(log, "image file has too many scans: 301 (at most 256, " + (program.root / "scans.jpg").string()))
        << log;
    for (const char* name : files) {
        SCOPED_TRACE(name);
        // Each error line names its file once.
        size_t errors = 0;
        for (size_t at = log.find("[ERROR]"); at != std::string::npos; at = log.find("[ERROR]", at + 1)) {
            const size_t end = log.find("\n[", at + 1);
            if (has(log.substr(at, end == std::string::npos ? std::string::npos : end - at),
                    (program.root / name).string()))
                ++errors;
        }
        EXPECT_EQ(errors, 1u) << log;
    }
}

namespace {

// The largest resident size of the programs this test has waited for, in MiB (each test
// runs in a process of its own).
double peakChildMiB()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_maxrss) / 1024.0;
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
    EXPECT_LT(peakChildMiB(), 800.0);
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
