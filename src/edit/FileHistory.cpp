/*
 * Keeps two lists of paths, newest first: projects, stored in an INI file, and backups, rebuilt
 * from the files found in the backup folder. Both grow through add, which moves a path to the
 * front and trims the tail, handing each path that falls off to onRemove; the backup list answers
 * by deleting that file. A timer drives autoBackupProject, which tries again later while the
 * project is busy and lists a backup only once the saver reports success.
 */
#include "edit/FileHistory.h"

#include <algorithm>
#include <regex>

#include "system/ProcessState.h"
#include "system/File.h"
#include "system/FileName.h"
#include "system/IniFile.h"
#include "system/Log.h"
#include "system/Text.h"

namespace Edit {

void FileHistory::add(const std::u16string& path)
{
    // Without a slash the result is npos, which a non-empty path's last index can't equal, so a
    // bare file name passes. "C:/a/" has its last slash at 4, the last index, and is ignored.
    const auto slash = path.find_last_of(u"/\\");
    if (path.empty() || slash == path.size() - 1)
        return;
    // Erasing an equal path first keeps the list free of duplicates; the comparison is by exact
    // text.
    std::erase(paths, path);
    paths.insert(paths.begin(), path);
    trim();
}

void FileHistory::trim()
{
    // The cast alone would turn a negative maximum into a huge one. onRemove comes before pop_back
    // because it is handed a reference to the last element.
    while (paths.size() > size_t(std::max(0, maximum))) {
        onRemove(paths.back());
        paths.pop_back();
    }
}

// The list itself is not shortened here; surplus paths go at the next trim or add.
void FileHistory::setMaximum(int32_t count) { maximum = std::clamp(count, 0, 100); }

void ProjectHistory::load()
{
    try {
        System::IniFile document;
        document.loadFile(u"%AppData%/history.ini");
        const auto section = document.getSection("project");
        for (int i = 1; i <= 100; ++i) {
            // A missing or empty key is skipped instead of ending the loop, so gaps in the
            // numbering lose nothing after them.
            const auto* value = section.keyMap().find(std::to_string(i));
            if (value && !value->text.empty())
                paths.push_back(value->toString());
        }
    } catch (const std::exception&) {
        // The list stays as far as it was read.
    }
}

void ProjectHistory::save()
{
    try {
        System::IniFile::Save writer(u"%AppData%/history.ini");
        writer.writeSection("project");
        // A path with a line break cannot be an INI value; leaving it out keeps the rest.
        int position = 0;
        // The number advances only for a path that is written, so the keys stay consecutive: if
        // the second of three is left out, the third gets key "2".
        for (const auto& path : paths)
            if (path.find_first_of(u"\r\n") == std::u16string::npos)
                writer.writeValue(std::to_string(++position), std::u16string_view(path));
        writer.finish();
    } catch (const std::exception&) {
        // The old file stays.
    }
}

std::vector<System::File::FileEntry> listFiles(const std::u16string& pattern)
{
    const std::u16string expanded = System::FileName::expand(pattern);
    const std::u16string folder = System::FileName::getDirectory(expanded);
    return System::File::findFiles(expanded, &folder);
}

bool BackupHistory::isBackupName(const std::u16string& fileName)
{
    // The whole name must match, as in "AutoBackup_1-2-3_4-5-6-7.tvp2". onRemove relies on this
    // test before it deletes anything.
    static const std::regex pattern(
        "^(AutoBackup|ExceptionBackup)_[0-9]+-[0-9]+-[0-9]+_[0-9]+-[0-9]+-[0-9]+-[0-9]+\\.tvp2$");
    return std::regex_match(System::WideToUtf8(fileName), pattern);
}

void BackupHistory::load()
{
    paths.clear();
    try {
        auto files = listFiles(u"%Backup%/*.tvp2");
        // The stamp in the name is the time of the backup; the listing order means nothing.
        std::vector<std::pair<std::u16string, std::u16string>> found;
        for (const auto& entry : files) {
            const auto name = System::FileName::getFileName(entry.path);
            if (isBackupName(name)) {
                // Cutting at the first underscore drops the prefix, so automatic and exception
                // backups sort together by stamp. The pattern has already ensured that an
                // underscore exists.
                const auto stamp = name.substr(name.find(u'_'));
                found.emplace_back(stamp, entry.path);
            }
        }
        std::sort(found.begin(), found.end());
        // The stamps ascend, so inserting each at the front leaves the greatest first. Nothing is
        // trimmed here, so loading by itself deletes no file.
        for (const auto& [stamp, path] : found)
            paths.insert(paths.begin(), path);
    } catch (const std::exception&) {
    }
}

void BackupHistory::onRemove(const std::u16string& path)
{
    if (isBackupName(System::FileName::getFileName(path)))
        System::File::remove(System::FileName::expand(path));
}

void BackupHistory::updateTimer(bool enabled, int32_t intervalMinutes, int32_t fileMax)
{
    // The product is made in 64 bits and capped to fit the timer: 71582 minutes still fit in 32
    // bits as milliseconds, 71583 do not.
    if (enabled && intervalMinutes > 0 && fileMax > 0)
        timer.set(uint32_t(std::min<int64_t>(int64_t(intervalMinutes) * 60000, UINT32_MAX)), [this] { autoBackupProject(); });
    else
        stopTimer();
}

void BackupHistory::autoBackupProject()
{
    if (System::recoveryInProgress)
        return;
    // Drops a pending retry, so a regular tick that gets here first does not lead to a second
    // backup from the retry.
    retry.clear();
    if (busy && busy()) {
        retry.set(kBusyRetryMs, [this] { autoBackupProject(); });
        return;
    }
    const auto path = System::FileName::makeTimeStampedName(u"%Backup%/", u"AutoBackup", u"tvp2");
    System::Log::info("Edit::BackupHistory::autoBackupProject", "auto backup : %s", System::WideToUtf8(path).c_str());
    try {
        System::File::createDirectory(System::FileName::expand(u"%Backup%"));
    } catch (const std::exception&) {
    }
    // Written first and listed after, so a failed write never costs an older backup.
    if (saver && saver(path))
        add(path);
}

} // namespace Edit
