#pragma once
// The program's log: the sink behind System::Log. Each line goes, by its level, to up to
// three outputs with their own thresholds: stderr (the debugger output), the recent
// lines shown by the log window, and one log file per run in the log folder. Acquired
// right after the setting service; its "Logger" block lives in the user's settings.
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "system/Config.h"
#include "system/File.h"
#include "system/Log.h"
#include "system/Service.h"

namespace System {

class Logger : public Service<Logger> {
public:
    struct ViewLine {
        const Log::Type* type;
        std::string text; // one line, without line end
    };

    // A threshold of 0 or less turns its output off; otherwise a line goes there when
    // its level is at least the threshold.
    struct Settings {
        int32_t maxViewLine = 200;
        int32_t maxFileNum = 5;
        int32_t viewLogLevel = 2;
        int32_t fileLogLevel = 4;
        int32_t debuggerLogLevel = 0;
        // The size one log file may reach; past it a note ends the file and later lines
        // go only to the other outputs (a flood of lines must not fill the disk).
        int32_t maxFileSizeMB = 64;
    };

    // logFolder ends with a separator; the program keeps the default.
    explicit Logger(std::u16string logFolder = u"%Log%/");
    // Drops later lines first, then closes the file and writes the settings back.
    ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // The sink. A line logged by a thread that is already inside it (a failure of the
    // file output builds a logged exception) is dropped; other threads wait their turn.
    void write(const Log::Type& type, const char* source, const char* text);

    // For the log window: the recent lines, newest first, and a counter that rises once
    // per line added (it starts at 1).
    std::vector<ViewLine> copyViewLines() const;
    // A window of them, read together with the number of lines held (total): at most count
    // lines from the position (0 = newest) that firstOf gives for that number.
    std::vector<ViewLine> copyViewLines(
        const std::function<size_t(size_t total)>& firstOf, size_t count, size_t& total) const;
    size_t viewLineCount() const;
    void clearViewLines();
    uint32_t changeCount() const;

    Settings settings() const;
    void setSettings(const Settings& values);
    // Empty until the first line reaches the file output.
    std::u16string logFilePath() const;

    // "[MM/DD hh:mm:ss] [LEVEL] [source] text\n" in local time, at most 1023 bytes; a
    // longer line is cut inside its text and still ends with its line end.
    static std::string formatLine(const Log::Type& type, const char* source, const char* text);
    // Keeps the newest `keep` "*.log" files of the folder by name (the names carry their
    // time stamps) and deletes the others, never the file `current`. Failures are ignored.
    static void purgeLogFiles(const std::u16string& folder, int32_t keep, const std::u16string& current);

private:
    void addViewLines(const Log::Type& type, const std::string& line);
    void writeFile(const std::string& line);

    const std::u16string logFolder;
    Settings values;
    Config::Section config{"Logger"};
    Config::Int maxViewLine{config, "MaxViewLine", &values.maxViewLine, 200};
    Config::Int maxFileNum{config, "MaxFileNum", &values.maxFileNum, 5};
    Config::Int viewLogLevel{config, "ViewLogLevel", &values.viewLogLevel, 2};
    Config::Int fileLogLevel{config, "FileLogLevel", &values.fileLogLevel, 4};
    Config::Int debuggerLogLevel{config, "DebuggerLogLevel", &values.debuggerLogLevel, 0};
    Config::Int maxFileSizeMB{config, "MaxFileSizeMB", &values.maxFileSizeMB, 64};
    Config::SectionSaver saver{config, Config::userDocument()};
    File file;
    uint64_t fileBytes = 0;
    bool fileFull = false;
    mutable std::mutex mutex; // guards the settings, the view lines, the counter and the file
    std::deque<ViewLine> viewLines;
    uint32_t counter = 1;
};

} // namespace System
