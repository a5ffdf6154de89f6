/*
 * Turns each log call into one formatted line and hands it to stderr, the recent-lines list and
 * the run's file, as their thresholds allow. The constructor installs write() as the sink and the
 * destructor takes it out again before any member goes. One mutex covers the settings, the list,
 * the counter and the file, so the private helpers that touch them expect write() to hold it, and
 * the accessors lock it themselves and return copies. The file is opened by the first line that
 * needs it, which is also when old files are purged.
 */
#include "system/Logger.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "system/FileName.h"
#include "system/Text.h"

namespace System {

namespace {

constexpr size_t kMaxLineBytes = 1023;

// Set while the calling thread is inside the sink. Per thread, so a second thread that
// logs meanwhile waits for the mutex instead of losing its line.
thread_local bool insideSink = false;

// With the default thresholds, a WARN line (level 3) reaches the view (2) but not the file (4).
bool reaches(const Log::Type& type, int32_t threshold)
{
    return threshold > 0 && type.level >= threshold;
}

} // namespace

Logger::Logger(std::u16string folder)
    : logFolder(std::move(folder))
{
    // Loading comes before the sink is installed, so the first line that arrives already meets the
    // loaded thresholds.
    config.load(Config::userDocument());
    Log::setSink([this](const Log::Type& type, const char* source, const char* text) { write(type, source, text); });
}

Logger::~Logger()
{
    // setSink() returns only when no line is being delivered any more; the installed function
    // holds `this`, so this must happen before the members are destroyed.
    Log::setSink({});
}

void Logger::write(const Log::Type& type, const char* source, const char* text)
{
    // Must be tested before locking: the mutex is not recursive, and a nested call on this thread
    // would wait for itself.
    if (insideSink)
        return;
    std::lock_guard lock(mutex);
    insideSink = true;
    // Resets the flag on an exception too; otherwise this thread's later lines would all be
    // dropped.
    struct Leave {
        ~Leave() { insideSink = false; }
    } leave;

    std::string line = formatLine(type, source, text);
    if (reaches(type, values.debuggerLogLevel)) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    }
    try {
        // The view comes before the file, so a file that cannot be opened or written does not cost
        // the window its line.
        if (reaches(type, values.viewLogLevel))
            addViewLines(type, line);
        if (reaches(type, values.fileLogLevel))
            writeFile(line);
    } catch (const std::exception&) {
        // No log failure reaches the caller; the next line tries the file again.
    }
}

std::string Logger::formatLine(const Log::Type& type, const char* source, const char* text)
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[kMaxLineBytes + 1];
    int n = std::snprintf(buffer, sizeof(buffer), "[%02d/%02d %02d:%02d:%02d] [%s] [%s] %s\n", local.tm_mon + 1,
        local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, type.name, source ? source : "",
        text ? text : "");
    if (n < 0)
        return {};
    // snprintf returns the length the whole line needs, so a larger value means that the buffer
    // holds only the first 1023 bytes.
    if (static_cast<size_t>(n) <= kMaxLineBytes)
        return std::string(buffer, static_cast<size_t>(n));
    // Cut the text, not the line end, so the next line in the file starts on its own line.
    std::string line(buffer, kMaxLineBytes);
    // One byte is kept free for the line end: 1022 + 1 = 1023.
    cutUtf8(line, kMaxLineBytes - 1);
    line += '\n';
    return line;
}

// A text with line breaks becomes several entries, each raising the counter, and the last piece
// ends up newest. Entries keep the address of `type`, so it must outlive them, as the Log
// constants do.
void Logger::addViewLines(const Log::Type& type, const std::string& line)
{
    size_t start = 0;
    while (start < line.size()) {
        size_t end = line.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = line.size();
        if (end > start) {
            viewLines.push_front(ViewLine{&type, line.substr(start, end - start)});
            ++counter;
        }
        start = end + 1;
    }
    size_t limit = static_cast<size_t>(std::max(values.maxViewLine, 0));
    while (viewLines.size() > limit)
        viewLines.pop_back();
}

void Logger::writeFile(const std::string& line)
{
    if (fileFull)
        return;
    if (!file.isOpen()) {
        std::u16string path = FileName::makeTimeStampedName(logFolder, u"tarvok2", u"log");
        file.open(path, File::kWriteShared);
        fileBytes = 0;
        // Purging after the open lets the new file count as one of those kept.
        purgeLogFiles(FileName::getDirectory(file.path()), values.maxFileNum, file.path());
    }
    // Widened before the shift so that 2048 MB and more do not overflow; values below 1 count as 1
    // MB.
    const uint64_t limit = uint64_t(std::max(values.maxFileSizeMB, 1)) << 20;
    if (fileBytes + line.size() > limit) {
        // Set before the note is written, so a failed write does not bring it back with each later
        // line. The note is formatted directly because a Log call from here would be dropped as
        // nested.
        fileFull = true;
        const std::string note = formatLine(Log::WARN, "System::Logger::write",
            formatNarrow("log file reached %d MB: later lines are not written to it", values.maxFileSizeMB).c_str());
        file.write(note);
        return;
    }
    file.write(line);
    fileBytes += line.size();
}

void Logger::purgeLogFiles(const std::u16string& folder, int32_t keep, const std::u16string& current)
{
    std::u16string prefix = folder;
    if (!prefix.empty() && prefix.back() != u'/' && prefix.back() != u'\\')
        prefix += u'/';
    std::vector<std::u16string> names;
    for (const auto& entry : File::findFiles(prefix + u"*.log"))
        names.push_back(FileName::getFileName(entry.path));
    // Newest first: the names end in their time stamps.
    std::sort(names.begin(), names.end(), std::greater<>());

    std::u16string currentName = current.empty() ? std::u16string() : FileName::getFileName(current);
    bool currentListed = !currentName.empty() && std::find(names.begin(), names.end(), currentName) != names.end();
    // The current file takes one place wherever it sorts: with keep 3, files d, c, b, a and
    // current c, d and b stay and a is deleted.
    int32_t kept = currentListed ? 1 : 0;
    for (const auto& name : names) {
        if (name == currentName)
            continue;
        if (kept < keep) {
            ++kept;
            continue;
        }
        File::remove(prefix + name);
    }
}

std::vector<Logger::ViewLine> Logger::copyViewLines() const
{
    std::lock_guard lock(mutex);
    return {viewLines.begin(), viewLines.end()};
}

// firstOf runs under the lock, so it must neither log nor call this logger. With 200 lines held,
// first 190 and count 25, the 10 oldest lines come back.
std::vector<Logger::ViewLine> Logger::copyViewLines(
    const std::function<size_t(size_t total)>& firstOf, size_t count, size_t& total) const
{
    std::lock_guard lock(mutex);
    total = viewLines.size();
    const size_t first = firstOf(total);
    if (first >= total)
        return {};
    const auto from = viewLines.begin() + ptrdiff_t(first);
    return {from, from + ptrdiff_t(std::min(count, total - first))};
}

size_t Logger::viewLineCount() const
{
    std::lock_guard lock(mutex);
    return viewLines.size();
}

void Logger::clearViewLines()
{
    std::lock_guard lock(mutex);
    viewLines.clear();
}

uint32_t Logger::changeCount() const
{
    std::lock_guard lock(mutex);
    return counter;
}

Logger::Settings Logger::settings() const
{
    std::lock_guard lock(mutex);
    return values;
}

// Applies from the next line on. The file count is read only when the file is opened, and a higher
// size limit does not resume a file already marked full.
void Logger::setSettings(const Settings& newValues)
{
    std::lock_guard lock(mutex);
    values = newValues;
}

std::u16string Logger::logFilePath() const
{
    std::lock_guard lock(mutex);
    return file.isOpen() ? file.path() : std::u16string();
}

} // namespace System
