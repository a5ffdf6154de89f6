#pragma once
// The recent-project list and the backup list: paths, newest first, kept to a maximum.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "system/File.h"
#include "system/Timer.h"

namespace Edit {

class FileHistory {
public:
    FileHistory() = default;
    virtual ~FileHistory() = default;
    virtual void load() {}
    virtual void save() {}
    virtual void onRemove(const std::u16string&) {}

    // Puts the path at the front (a path without a file name is ignored) and trims.
    void add(const std::u16string& path);
    void trim();
    void setMaximum(int32_t count);
    const std::vector<std::u16string>& getList() const { return paths; }

protected:
    std::vector<std::u16string> paths;
    int32_t maximum = 100;
};

// "%AppData%/history.ini", section "project", keys "1" (newest) to "100".
class ProjectHistory : public FileHistory {
public:
    void load() override;
    void save() override;
};

// AutoBackup_* and ExceptionBackup_* project files in "%Backup%". Files that fall off the
// end of the list are deleted.
class BackupHistory : public FileHistory {
public:
    // Saves the project quietly to a path (the edit service's saveProject).
    using Saver = std::function<bool(const std::u16string& path)>;
    // Whether the project is in the middle of a change (a dialog inside an edit runs the
    // timers); the backup then waits until the change is over.
    using Busy = std::function<bool()>;
    static constexpr uint32_t kBusyRetryMs = 1000;
    explicit BackupHistory(Saver saver, Busy busy = {}) : saver(std::move(saver)), busy(std::move(busy)) {}
    void load() override;
    void onRemove(const std::u16string& path) override;
    // Starts or stops the timer from the edit service's settings.
    void updateTimer(bool enabled, int32_t intervalMinutes, int32_t fileMax);
    void stopTimer()
    {
        timer.clear();
        retry.clear();
    }
    bool isTimerRunning() const { return timer.isSet(); }
    void autoBackupProject();
    static bool isBackupName(const std::u16string& fileName);

private:
    Saver saver;
    Busy busy;
    System::Timer timer;
    System::Timer retry;
};

// Every file matching a pattern such as "%Figure%/*.svg", with full paths, sorted by name.
std::vector<System::File::FileEntry> listFiles(const std::u16string& pattern);

} // namespace Edit
