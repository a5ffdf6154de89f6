/*
 * Drives Logger the way the program does: a test constructs one over a temporary folder, writes
 * through the System::Log functions, then looks at what reached the view lines, the change
 * counter, the log file or stderr. Log lines reach a Logger only while it exists, so the
 * construction comes before the writes. Its settings are read from the shared user document on
 * construction and written back on destruction, so a test edits the document first and checks it
 * after the logger's scope has ended.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "system/Config.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/Logger.h"
#include "system/Text.h"

namespace fs = std::filesystem;
using System::Logger;

namespace {

// Holds the test's own share of the user document, so that the values written by setConfig are
// still there when a Logger is constructed, and the values a Logger writes back can be read after
// it is gone.
class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/tarvok2-logger-XXXXXX";
        // A failure here skips the test body but still runs TearDown, which then works on a null
        // document and an empty path; both steps do nothing in that case.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        document = System::Config::acquireUserDocument();
    }
    void TearDown() override
    {
        // The loggers are locals of the test bodies, so they are already destroyed when the
        // document is released and the folder deleted.
        document.reset();
        fs::remove_all(root);
    }

    // The constructor of Logger is given its folder with the closing slash; purgeLogFiles below
    // takes a folder without one.
    std::u16string folder() const { return System::Utf8ToWide(root.string() + "/"); }

    // Takes text rather than a number, so that a test can also store a value that does not parse.
    // Call it before constructing the Logger that should see the value.
    void setConfig(const char* key, const char* value)
    {
        document->getOrCreateValue("Logger", key).setText(value);
    }

    // Only the name matters to the purge tests. The temporary stream closes at the end of the
    // statement, so the file is complete on return.
    void makeFile(const std::string& name)
    {
        std::ofstream(root / name) << "old\n";
    }

    // A directory iterator returns entries in no particular order, so the names are sorted to
    // compare them with a literal list.
    std::vector<std::string> filesInFolder() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(root))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // A file that cannot be opened reads as an empty string, so a caller sees a missing file as
    // missing text and not as an error.
    static std::string readFile(const std::u16string& path)
    {
        std::ifstream in(System::WideToUtf8(path), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path root;
    std::shared_ptr<System::IniFile> document;
};

// The name is used for the trace and also as the case's folder name, so it must be unique in the
// table and valid as a file name.
struct RoutingCase {
    const char* name;
    Logger::Settings settings;
    const System::Log::Type* type;
    bool toView;
    bool toFile;
    bool toStderr;
};

// An output takes a line when its threshold is not 0 and the line's level is at least that
// threshold. SCRIPT, at level 2, reaches the view by default but not the file, while ERROR reaches
// both.
TEST_F(LoggerTest, EachOutputTakesTheLevelsAtOrAboveItsThreshold)
{
    using namespace System::Log;
    const Logger::Settings defaults;
    Logger::Settings allOn = defaults;
    allOn.viewLogLevel = 1;
    allOn.debuggerLogLevel = 1;
    allOn.fileLogLevel = 1;
    Logger::Settings viewOff = defaults;
    // 0 switches the output off instead of letting everything through: the ERROR line of this case
    // must not reach the view.
    viewOff.viewLogLevel = 0;
    const RoutingCase cases[] = {
        {"info with defaults", defaults, &INFO, true, false, false},
        {"error with defaults", defaults, &ERROR, true, true, false},
        {"verbose with defaults", defaults, &VERBOSE, false, false, false},
        {"script is level 2", defaults, &SCRIPT, true, false, false},
        {"verbose with all at 1", allOn, &VERBOSE, true, true, true},
        {"view off at 0", viewOff, &ERROR, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path caseFolder = root / c.name;
        fs::create_directory(caseFolder);
        // Constructed anew for each case and destroyed at the end of the pass, so no earlier
        // logger takes the next case's line.
        Logger logger(System::Utf8ToWide(caseFolder.string() + "/"));
        // Replaces whatever the constructor read from the user document, which keeps the cases
        // independent of it.
        logger.setSettings(c.settings);
        ::testing::internal::CaptureStderr();
        System::Log::write(*c.type, "Test::routing", "routed line");
        std::string err = ::testing::internal::GetCapturedStderr();

        auto lines = logger.copyViewLines();
        EXPECT_EQ(!lines.empty(), c.toView);
        // The counter of a new logger stands at 1 and goes up by one per view line, so a line the
        // view refused leaves it at 1.
        EXPECT_EQ(logger.changeCount(), c.toView ? 2u : 1u);
        EXPECT_EQ(err.find("routed line") != std::string::npos, c.toStderr);
        // An empty folder shows that a line below the file threshold does not even create the log
        // file.
        EXPECT_EQ(!fs::is_empty(caseFolder), c.toFile);
        if (c.toFile) {
            std::string text = readFile(logger.logFilePath());
            // The match starts at the bracket that closes the time, because the time itself
            // differs from run to run.
            EXPECT_NE(text.find(std::string("] [") + c.type->name + "] [Test::routing] routed line\n"),
                std::string::npos);
        }
    }
}

TEST_F(LoggerTest, EmbeddedLineEndsGiveOneViewLinePerPiece)
{
    Logger logger(folder());
    uint32_t before = logger.changeCount();
    System::Log::info("Test::split", "first\r\nsecond");
    auto lines = logger.copyViewLines();
    // One call gave two lines, with "\r\n" counted as a single line end. The newest line comes
    // first, so the second piece is at index 0. Only the first piece carries the time, type and
    // source; the later one is bare text but keeps the type.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(logger.changeCount(), before + 2);
    EXPECT_EQ(lines[0].text, "second");
    EXPECT_EQ(lines[0].type, &System::Log::INFO);
    EXPECT_EQ(lines[1].text.substr(lines[1].text.find("] [")), "] [INFO] [Test::split] first");

    logger.clearViewLines();
    EXPECT_TRUE(logger.copyViewLines().empty());
    // Clearing empties the list without moving the counter, so an unchanged count does not mean
    // that the lines are still there.
    EXPECT_EQ(logger.changeCount(), before + 2);
}

TEST_F(LoggerTest, SettingsComeFromTheUserDocumentAndGoBackToIt)
{
    setConfig("MaxViewLine", "3");
    // A text that is not a number must give the default, 4, and the write-back must then replace
    // the text with it.
    setConfig("FileLogLevel", "not a number");
    {
        Logger logger(folder());
        EXPECT_EQ(logger.settings().maxViewLine, 3);
        EXPECT_EQ(logger.settings().fileLogLevel, 4);
        for (int i = 1; i <= 5; ++i)
            System::Log::info("Test::bound", "line %d", i);
        auto lines = logger.copyViewLines();
        ASSERT_EQ(lines.size(), 3u);
        for (int i = 0; i < 3; ++i)
            EXPECT_NE(lines[i].text.find("line " + std::to_string(5 - i)), std::string::npos);
    }
    // Gone: later lines are dropped instead of reaching a destroyed logger.
    System::Log::error("Test::after", "after release");
    // The logger's scope has ended, so its settings are in the document now. MaxFileNum was never
    // set by the test and appears with its default, 5.
    auto section = document->getSection("Logger");
    EXPECT_EQ(section.findValue("MaxViewLine").text, "3");
    EXPECT_EQ(section.findValue("FileLogLevel").text, "4");
    EXPECT_EQ(section.findValue("MaxFileNum").text, "5");
}

TEST_F(LoggerTest, TheFirstFileLineCreatesTheLogAndKeepsTheNewestFiles)
{
    // Created out of order, so that only an explicit sort finds the oldest.
    const char* old[] = {"tarvok2_2020-01-05_00-00-00-000.log", "tarvok2_2020-01-01_00-00-00-000.log",
        "tarvok2_2020-01-07_00-00-00-000.log", "tarvok2_2020-01-03_00-00-00-000.log",
        "tarvok2_2020-01-02_00-00-00-000.log", "tarvok2_2020-01-06_00-00-00-000.log",
        "tarvok2_2020-01-04_00-00-00-000.log"};
    for (const char* name : old)
        makeFile(name);
    makeFile("notes.txt");
    // Seven old logs and one unrelated file. With the default limit of 5, the new log and the four
    // newest old ones stay, and the logs of January 1 to 3 go. "notes.txt" is neither counted nor
    // deleted.
    auto before = filesInFolder();

    Logger logger(folder());
    System::Log::info("Test::purge", "below the file threshold");
    EXPECT_EQ(filesInFolder(), before); // no file line yet: nothing created, nothing deleted

    // The first line that passes the file threshold creates the log and triggers the purge, so
    // both effects are visible right after this call.
    System::Log::error("Test::purge", "first file line");
    std::string current = System::WideToUtf8(System::FileName::getFileName(logger.logFilePath()));
    ASSERT_EQ(current.rfind("tarvok2_", 0), 0u);
    // The current log is expected last because its name carries the present date, which sorts
    // after those of 2020.
    EXPECT_EQ(filesInFolder(),
        (std::vector<std::string>{"notes.txt", "tarvok2_2020-01-04_00-00-00-000.log",
            "tarvok2_2020-01-05_00-00-00-000.log", "tarvok2_2020-01-06_00-00-00-000.log",
            "tarvok2_2020-01-07_00-00-00-000.log", current}));
}

TEST_F(LoggerTest, PurgeNeverDeletesTheFileInUse)
{
    // A clock set back gives the file in use the oldest name.
    for (const char* name : {"a.log", "b.log", "c.log", "d.log"})
        makeFile(name);
    // The file in use counts toward the limit: of two places "a.log" takes one and the newest
    // name, "d.log", the other, so "b.log" and "c.log" are deleted. With a limit of 0 the file in
    // use still stays.
    Logger::purgeLogFiles(System::Utf8ToWide(root.string()), 2, System::Utf8ToWide((root / "a.log").string()));
    EXPECT_EQ(filesInFolder(), (std::vector<std::string>{"a.log", "d.log"}));
    Logger::purgeLogFiles(System::Utf8ToWide(root.string()), 0, System::Utf8ToWide((root / "a.log").string()));
    EXPECT_EQ(filesInFolder(), (std::vector<std::string>{"a.log"}));
}

TEST_F(LoggerTest, AFailingFileOutputDropsItsOwnLogLineAndTriesAgainNextLine)
{
    // This folder is not created yet, so opening a log file in it fails.
    fs::path missing = root / "missing";
    Logger logger(System::Utf8ToWide(missing.string() + "/"));
    // Opening fails; the exception builder logs from inside the sink on this thread.
    System::Log::error("Test::reentry", "lost for the file");
    auto lines = logger.copyViewLines();
    // Exactly one line: the view keeps the message even though the file output failed, and what is
    // logged during that failure is not added to the view.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("lost for the file"), std::string::npos);
    EXPECT_TRUE(logger.logFilePath().empty());

    // With the folder in place the next line opens the file. The lost line is not written later,
    // as the file output keeps no backlog.
    fs::create_directory(missing);
    System::Log::error("Test::reentry", "reaches the file");
    ASSERT_FALSE(logger.logFilePath().empty());
    std::string text = readFile(logger.logFilePath());
    EXPECT_EQ(text.find("lost for the file"), std::string::npos);
    EXPECT_NE(text.find("reaches the file\n"), std::string::npos);
}

TEST_F(LoggerTest, LinesOfConcurrentThreadsAreAllKept)
{
    // Well above the 200 lines written below, so the view's limit cannot drop one and be mistaken
    // for a lost line.
    setConfig("MaxViewLine", "1000");
    Logger logger(folder());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i)
                System::Log::info("Test::threads", "thread %d line %d", t, i);
        });
    // All writers must have finished before the lines are counted: 4 threads with 50 lines each
    // give 200.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(logger.copyViewLines().size(), 200u);
}

TEST_F(LoggerTest, AnOverlongLineIsCutInsideItsTextAndKeepsItsLineEnd)
{
    std::string text;
    // 400 characters of three bytes are 1200 bytes, more than a whole line may hold.
    for (int i = 0; i < 400; ++i)
        text += "\xE3\x81\x82"; // three bytes each
    std::string line = Logger::formatLine(System::Log::WARN, "Test::long", text.c_str());
    // A cut that keeps characters whole can give up at most two bytes below the limit of 1023,
    // hence the small range instead of one exact size.
    EXPECT_LE(line.size(), 1023u);
    EXPECT_GE(line.size(), 1020u);
    EXPECT_EQ(line.back(), '\n');
    EXPECT_TRUE(System::isValidUtf8(line));

    std::string shortLine = Logger::formatLine(System::Log::WARN, "Test::short", "text");
    // The sample time only supplies the length, since the real one varies. "[01/02 03:04:05]" is
    // 16 characters, which the next check skips.
    EXPECT_EQ(shortLine.size(), std::string("[01/02 03:04:05] [WARN] [Test::short] text\n").size());
    EXPECT_EQ(shortLine.substr(16), " [WARN] [Test::short] text\n");
}

} // namespace
