#pragma once
// The trust list: no plugin library and no script file of the plugin and script folders
// is used before the user has trusted it. Each decision is kept in "%AppData%/module.ini"
// with a SHA-256 of the file's bytes, so a file that changes afterwards is asked about
// again. Files that another user owns or could write, and names that could forge lines
// of the list, are refused without a question.
//
// The service also installs plugin and script files dropped on the preview: each accepted
// file is copied at once into a private folder; the copies go into place at shutdown, when
// no plugin library is loaded any more, and the program starts again.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "plugin/TrustedFile.h"
#include "system/Service.h"

namespace Plugin {

class ModuleService : public System::Service<ModuleService> {
public:
    struct TrustEntry {
        int32_t trust = 0;  // non-zero: trusted
        std::string sha256; // of the file's bytes when it was trusted
        bool seen = false;    // met since the program started
        bool changed = false; // set by the user since the program started
    };

    struct InstallFile {
        std::u16string source; // the private copy taken when the user accepted
        std::u16string destination;
    };

    enum InstallKind : int { kPluginFile = 1, kScriptFile = 2 };

    // The question (key, full path, install form); the trust dialog unless replaced.
    using Question = std::function<bool(const std::u16string& key, const std::u16string& path, bool install)>;

    ModuleService();
    // Runs the pending installs.
    ~ModuleService();
    ModuleService(const ModuleService&) = delete;
    ModuleService& operator=(const ModuleService&) = delete;

    // Reads the trust list; a faulty section is skipped with a warning.
    void loadTrustList();
    // Writes the list when an entry was set or one was not met; a failure is a warning.
    void saveTrustList();

    // The trust check of one file (load form) or one dropped file (install form) by name
    // and sub-folder of the script folder (empty for none).
    bool confirmTrustModule(const std::u16string& name, const std::u16string& subFolder, bool install);
    // The load form for a file found by a folder scan: the file is opened once, and its
    // rights and digest are judged on that open file, which a trusted result holds for the
    // load.
    TrustedFile confirmTrust(const std::u16string& path);
    TrustedFile confirmTrust(const std::u16string& path, const std::u16string& subFolder);

    static bool isInstallFileList(const std::vector<std::u16string>& paths);
    static int getInstallFileType(const std::u16string& name);
    static std::u16string findScriptSubFolder(const std::u16string& name);
    // The destination folder with a trailing "/", variables not expanded.
    static std::u16string getInstallPluginScriptPath(int kind, const std::u16string& subFolder);
    // Asks about each dropped file; when any was accepted saves the list and the restart
    // project, requests the restart and ends the main loop.
    void installFiles(const std::vector<std::u16string>& paths);
    // Copies the accepted files into place (at release).
    void executeInstallPluginScriptFile();

    // Whether a file name or sub-folder name may be asked about at all.
    static bool isAcceptableName(const std::u16string& name);

    const std::map<std::u16string, TrustEntry>& entries() const { return trustMap; }
    const std::vector<InstallFile>& pendingInstalls() const { return installList; }
    bool installRequested() const { return installFlag; }

    Question question;
    // Ends the main loop for the install (replaceable by tests).
    std::function<void()> quitForInstall;
    // Whether to restart although the restart project could not be saved (a question box).
    std::function<bool()> restartWithoutProject;

private:
    TrustedFile confirmFile(const std::u16string& path, const std::u16string& name, const std::u16string& subFolder);
    bool confirmInstall(const std::u16string& path, const std::u16string& name, const std::u16string& subFolder);
    static bool namesAccepted(const std::u16string& path, const std::u16string& name, const std::u16string& subFolder);
    // Asks the question and records a yes (with the digest of the load form).
    bool askAndRecord(const std::u16string& key, const std::u16string& path, bool install, const std::string& digest);
    bool isSafeFile(const std::u16string& path, const Platform::HeldFile& file, const char* place) const;

    std::map<std::u16string, TrustEntry> trustMap;
    bool installFlag = false;
    // A section of the file was skipped: the next save writes the list out clean.
    bool listFaulty = false;
    std::vector<InstallFile> installList;
};

} // namespace Plugin
