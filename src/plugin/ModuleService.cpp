/*
 * Decides whether a plugin or script file may be loaded, and carries dropped files into the plugin
 * and script folders. Load checks go through confirmFile, which compares a file's digest with
 * trustMap and falls back on the question; drops go from installFiles through confirmInstall into
 * a queue that the destructor empties. Both paths meet in trustMap, whose keys come from makeKey.
 * loadTrustList has to run before the first check because it clears the map, and saveTrustList
 * drops each entry not met since that load.
 */
#include "plugin/ModuleService.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include "edit/EditService.h"
#include "platform/os/FileTrust.h"
#include "platform/os/RegularFile.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"
#include "plugin/ConfirmTrustModule.h"
#include "system/Exception.h"
#include "system/ExceptionBox.h"
#include "system/File.h"
#include "system/FileName.h"
#include "system/IniFile.h"
#include "system/Log.h"
#include "system/ProcessState.h"
#include "system/Text.h"

namespace Plugin {
namespace {

constexpr const char16_t* kTrustFile = u"%AppData%/module.ini";
// Private copies of accepted drops wait here until they go into place at shutdown.
constexpr const char16_t* kInstallQueue = u"%AppData%/InstallQueue";

struct ExtensionKind {
    const char16_t* extension;
    int kind;
};
// Extensions are written without a dot and must be four characters long, since installKindOf
// rejects other lengths before it looks here. The array size has to match the rows: a missing row
// would leave a null extension for the comparison to read.
constexpr std::array<ExtensionKind, 10> kInstallExtensions{{
    {u"tvi2", ModuleService::kPluginFile},
    {u"tvo2", ModuleService::kPluginFile},
    {u"tvf2", ModuleService::kPluginFile},
    {u"tvx2", ModuleService::kPluginFile},
    {u"mod2", ModuleService::kScriptFile},
    {u"anm2", ModuleService::kScriptFile},
    {u"obj2", ModuleService::kScriptFile},
    {u"cam2", ModuleService::kScriptFile},
    {u"scn2", ModuleService::kScriptFile},
    {u"tra2", ModuleService::kScriptFile},
}};

// Returns 0 for a name that cannot be installed; both kinds are non-zero, so callers can use the
// result as a condition. "a.anm2" gives "anm2" and so kScriptFile, while "a.obj" stops at the
// length test.
int installKindOf(const std::u16string& name)
{
    const std::u16string extension = System::FileName::getExtension(name);
    if (extension.size() != 4)
        return 0;
    for (const auto& entry : kInstallExtensions)
        if (extension == entry.extension)
            return entry.kind;
    return 0;
}

// The kind a file has for the trust check: the install kinds, and the legacy script
// files (obj, anm, cam, scn, tra), which the script folder holds too but which are never
// installed by a drop.
int trustKindOf(const std::u16string& name)
{
    if (const int kind = installKindOf(name))
        return kind;
    static constexpr std::array<const char16_t*, 5> kLegacyScripts{u"obj", u"anm", u"cam", u"scn", u"tra"};
    const std::u16string extension = System::FileName::getExtension(name);
    // The search compares each pointer with a std::u16string, so the text is compared and not the
    // address.
    return std::find(kLegacyScripts.begin(), kLegacyScripts.end(), extension) != kLegacyScripts.end()
        ? ModuleService::kScriptFile
        : 0;
}

// Builds the map key that is also the section name in the list: "a.anm2" in sub-folder "fx"
// becomes "fx\a.anm2". The load and install forms must both use it, or a file accepted as a drop
// would be asked about again when loaded.
std::u16string makeKey(const std::u16string& name, const std::u16string& subFolder)
{
    return subFolder.empty() ? name : subFolder + u"\\" + name;
}

std::string utf8(const std::u16string& text)
{
    return System::WideToUtf8(text);
}

// A key of the list: a name, or a sub-folder, "\" and a name.
bool isAcceptableKey(const std::u16string& key)
{
    // Cutting at the first backslash is enough to limit the depth to one folder: for "a\b\c" the
    // second half is "b\c", which isAcceptableName refuses for its backslash. An empty half, as in
    // "\a", is refused too.
    const size_t cut = key.find(u'\\');
    if (cut == std::u16string::npos)
        return ModuleService::isAcceptableName(key);
    return ModuleService::isAcceptableName(key.substr(0, cut)) && ModuleService::isAcceptableName(key.substr(cut + 1));
}

// A SHA-256 is 32 bytes, hence 64 hex digits. Upper-case digits do not pass, because digests are
// later compared as plain text.
bool isLowerHexDigest(const std::string& text)
{
    return text.size() == 64
        && std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

} // namespace

ModuleService::ModuleService()
    : question(&Dialog::ConfirmTrustModule::show),
      quitForInstall([] { Platform::quitLoop(); }),
      restartWithoutProject([] {
          // Anything other than an explicit Yes counts as a no, which makes installFiles drop the
          // queued files and keep the program running.
          return Platform::showMessageBox(System::kProductTitle,
                     u"再起動用のプロジェクトを保存できませんでした。\n"
                     u"編集内容を保存せずに再起動してインストールしますか？\n"
                     u"（いいえ: インストールを中止して編集を続けます）",
                     Platform::MessageIcon::Warning, Platform::MessageButtons::YesNo, Platform::MessageResult::No)
              == Platform::MessageResult::Yes;
      })
{
}

ModuleService::~ModuleService()
{
    // A destructor is noexcept by default, so an exception leaving it would end the program; it is
    // logged here instead.
    try {
        executeInstallPluginScriptFile();
    } catch (const std::exception& e) {
        System::Log::error("Plugin::ModuleService::~ModuleService", "%s", e.what());
    }
}

bool ModuleService::isAcceptableName(const std::u16string& name)
{
    if (name.empty() || name == u"." || name == u"..")
        return false;
    // A key is written between brackets on a line of its own, so a bracket or a line break in a
    // name could start another section. Slashes are refused because the name is joined to a folder
    // path, and a backslash would also be taken for the separator in makeKey.
    return std::none_of(name.begin(), name.end(), [](char16_t c) {
        return c < 0x20 || c == 0x7F || c == u'[' || c == u']' || c == u'/' || c == u'\\';
    });
}

void ModuleService::loadTrustList()
{
    constexpr const char* kPlace = "Plugin::ModuleService::loadTrustList";
    trustMap.clear();
    listFaulty = false;
    System::IniFile document;
    try {
        document.loadFile(kTrustFile);
    } catch (const std::exception& e) {
        System::Log::warn(kPlace, "trust list not read: %s", e.what());
        // The map stays empty and listFaulty false, so a save leaves the file as it is until some
        // entry has been recorded.
        return;
    }
    for (const std::string& name : document.sectionNames()) {
        // One faulty section costs only its own entry: the files after it stay trusted.
        try {
            const auto section = document.getSection(name);
            const int32_t trust = section.getValue("trust").toInt(0);
            std::string digest = section.findValue("sha256").text;
            if (!digest.empty() && !isLowerHexDigest(digest)) {
                System::Log::warn(kPlace, "invalid sha256 of [%s]: the file is asked about again", name.c_str());
                // An empty digest can never match in confirmFile, which refuses a file whose own
                // digest is empty. Clearing it thus keeps the entry but brings the question back.
                digest.clear();
            }
            const std::u16string key = System::Utf8ToWide(name);
            if (!isAcceptableKey(key)) {
                System::Log::warn(kPlace, "invalid trust entry name [%s] skipped", name.c_str());
                listFaulty = true;
                continue;
            }
            // The first of two sections with the same key wins. Both flags start false: the entry
            // has to be met by a check before a save will keep it.
            trustMap.try_emplace(key, TrustEntry{trust, digest, false, false});
        } catch (const std::exception& e) {
            System::Log::warn(kPlace, "trust entry [%s] skipped: %s", name.c_str(), e.what());
            listFaulty = true;
        }
    }
}

void ModuleService::saveTrustList()
{
    // An unseen entry counts as a change because writing the list removes it. The changed flags
    // are not reset after a save, so later saves in the same run write again.
    const bool unchanged = std::all_of(trustMap.begin(), trustMap.end(),
        [](const auto& entry) { return entry.second.seen && !entry.second.changed; });
    if (unchanged && !listFaulty)
        return;
    std::string text;
    for (const auto& [key, entry] : trustMap) {
        // The file was not met in this run, so its entry is left out and it will be asked about if
        // it comes back.
        if (!entry.seen)
            continue;
        text += "[" + utf8(key) + "]\r\ntrust=" + std::to_string(entry.trust) + "\r\n";
        if (!entry.sha256.empty())
            text += "sha256=" + entry.sha256 + "\r\n";
    }
    try {
        const std::u16string path = System::FileName::expand(kTrustFile);
        System::Log::verbose("System::IniFile::Save::Save", "saveFile : %s", utf8(path).c_str());
        System::File::writeAtomically(path, text);
        // Cleared after the write has succeeded, so that a failed save is tried again by the next
        // one.
        listFaulty = false;
    } catch (const std::exception& e) {
        System::Log::warn("Plugin::ModuleService::saveTrustList", "trust list not written: %s", e.what());
    }
}

// Checks the open file, the folder it was named in and the folder its real path lies in, then logs
// the first reason that applies. The file's rights come from the held file and not from the path,
// which could name another file by now.
bool ModuleService::isSafeFile(const std::u16string& path, const Platform::HeldFile& held, const char* place) const
{
    const std::string native = utf8(path);
    const Platform::FileSafety file = held.safety();
    const std::string folderPath = utf8(System::FileName::getDirectory(path));
    // A bare file name has no folder part and is judged by the current folder.
    const Platform::FileSafety folder = Platform::inspectFolder(folderPath.empty() ? "." : folderPath);
    // A link in the folder names a file elsewhere: whoever may write that file's own folder
    // may replace it there.
    const std::string real = held.realPath();
    // For "/x/a.tvi2" the cut is 2 and the folder "/x"; for "/a.tvi2" it is 0, and the root has to
    // be named explicitly since the part before it is empty. With an empty real path the cut is
    // npos, and the chain below gives that reason before it looks at realFolder.
    const size_t cut = real.find_last_of('/');
    const Platform::FileSafety realFolder = Platform::inspectFolder(cut == 0 ? "/" : real.substr(0, cut));
    const char* reason = nullptr;
    if (!file.regular)
        reason = "not a regular file";
    else if (file.foreignOwner)
        reason = "owned by another user";
    else if (file.writableByOthers)
        reason = "writable by other users";
    else if (folder.foreignOwner)
        reason = "its folder is owned by another user";
    else if (folder.writableByOthers)
        reason = "its folder is writable by other users";
    else if (real.empty() || cut == std::string::npos)
        reason = "its real path cannot be resolved";
    else if (realFolder.foreignOwner)
        reason = "the folder of the file it links to is owned by another user";
    else if (realFolder.writableByOthers)
        reason = "the folder of the file it links to is writable by other users";
    if (!reason)
        return true;
    System::Log::warn(place, "file refused (%s): %s", reason, native.c_str());
    return false;
}

bool ModuleService::namesAccepted(const std::u16string& path, const std::u16string& name,
    const std::u16string& subFolder)
{
    if (isAcceptableName(name) && (subFolder.empty() || isAcceptableName(subFolder)))
        return true;
    System::Log::warn("Plugin::ModuleService::confirmTrustModule", "file name refused: %s", utf8(path).c_str());
    return false;
}

// The map is touched only after a yes. A no is not recorded, so the file is asked about again at
// its next check, and an entry already there keeps its old trust and digest. A question that is
// not set counts as a no.
bool ModuleService::askAndRecord(const std::u16string& key, const std::u16string& path, bool install,
    const std::string& digest)
{
    if (!question || !question(key, path, install))
        return false;
    TrustEntry& entry = trustMap[key];
    entry.trust = 1;
    // The install form has no digest yet: installFiles fills it in once the private copy exists.
    if (!install)
        entry.sha256 = digest;
    entry.seen = true;
    entry.changed = true;
    return true;
}

// A result with a null file means refused. The steps run from the name to the rights to the
// digest, so the user is asked only about a file that has passed the earlier ones.
TrustedFile ModuleService::confirmFile(const std::u16string& path, const std::u16string& name,
    const std::u16string& subFolder)
{
    constexpr const char* kPlace = "Plugin::ModuleService::confirmTrustModule";
    if (!namesAccepted(path, name, subFolder))
        return {path, nullptr};
    // Opened once: the rights, the digest and later the load all concern this open file.
    const std::shared_ptr<Platform::HeldFile> held = Platform::HeldFile::open(utf8(path));
    if (!held) {
        // Saved at once, because the calls that build the message may change errno.
        const int error = errno;
        System::Log::warn(kPlace, "file refused (%s): %s", Platform::describeOpenError(error).c_str(),
            utf8(path).c_str());
        return {path, nullptr};
    }
    if (!isSafeFile(path, *held, kPlace))
        return {path, nullptr};
    const std::string digest = held->sha256();
    // An unreadable file must stop here: an empty digest would equal that of an entry stored
    // without one and let the file through.
    if (digest.empty()) {
        System::Log::warn(kPlace, "file not readable: %s", utf8(path).c_str());
        return {path, nullptr};
    }
    const std::u16string key = makeKey(name, subFolder);
    auto found = trustMap.find(key);
    if (found != trustMap.end()) {
        // Marked before the digest is compared, so the entry survives the next save even if the
        // bytes changed and the user then says no.
        found->second.seen = true;
        if (found->second.trust != 0 && found->second.sha256 == digest)
            return {path, held};
        if (found->second.trust != 0)
            System::Log::info(kPlace, "file changed since it was trusted: %s", utf8(path).c_str());
    }
    if (!askAndRecord(key, path, false, digest))
        return {path, nullptr};
    return {path, held};
}

bool ModuleService::confirmInstall(const std::u16string& path, const std::u16string& name,
    const std::u16string& subFolder)
{
    // A dropped file is copied privately before its digest is taken (installFiles).
    return namesAccepted(path, name, subFolder) && askAndRecord(makeKey(name, subFolder), path, true, {});
}

bool ModuleService::confirmTrustModule(const std::u16string& name, const std::u16string& subFolder, bool install)
{
    const int kind = install ? installKindOf(name) : trustKindOf(name);
    if (kind == 0) {
        System::Log::warn("Plugin::ModuleService::confirmTrustModule", "not a plugin or script file: %s",
            utf8(name).c_str());
        return false;
    }
    const std::u16string path = System::FileName::expand(getInstallPluginScriptPath(kind, subFolder)) + name;
    return install ? confirmInstall(path, name, subFolder) : bool(confirmFile(path, name, subFolder));
}

TrustedFile ModuleService::confirmTrust(const std::u16string& path)
{
    return confirmFile(path, System::FileName::getFileName(path), u"");
}

// The key is built from subFolder and not from the path, so the caller has to pass the script
// sub-folder in which the file really lies.
TrustedFile ModuleService::confirmTrust(const std::u16string& path, const std::u16string& subFolder)
{
    return confirmFile(path, System::FileName::getFileName(path), subFolder);
}

// True for an empty list as well. One file of another type makes the whole list fail.
bool ModuleService::isInstallFileList(const std::vector<std::u16string>& paths)
{
    return std::all_of(paths.begin(), paths.end(),
        [](const std::u16string& path) { return installKindOf(System::FileName::getFileName(path)) != 0; });
}

int ModuleService::getInstallFileType(const std::u16string& name)
{
    const int kind = installKindOf(name);
    if (kind == 0)
        throw System::Exception::make("Plugin::ModuleService::getInstallFileType", "invalid install file type");
    return kind;
}

// Looks one level deep for a file of the same name, so that a dropped update replaces the script
// where it already is. The first match wins; an empty result means the script folder itself.
std::u16string ModuleService::findScriptSubFolder(const std::u16string& name)
{
    const std::u16string scripts = System::FileName::expand(u"%Script%");
    for (const auto& folder : System::File::findDirectories(scripts + u"/*")) {
        const std::u16string sub = System::FileName::getFileName(folder.path);
        if (System::File::exists(scripts + u"/" + sub + u"/" + name))
            return sub;
    }
    return {};
}

// Plugins have no sub-folders here, so subFolder is ignored for them. A kind of 0 throws.
std::u16string ModuleService::getInstallPluginScriptPath(int kind, const std::u16string& subFolder)
{
    if (kind == kPluginFile)
        return u"%Plugin%/";
    if (kind == kScriptFile)
        return subFolder.empty() ? u"%Script%/" : u"%Script%/" + subFolder + u"/";
    throw System::Exception::make("Plugin::ModuleService::getInstallPluginScriptPath", "invalid install file type");
}

void ModuleService::installFiles(const std::vector<std::u16string>& paths)
{
    constexpr const char* kPlace = "Plugin::ModuleService::installFiles";
    for (const std::u16string& path : paths) {
        // Only the dropped file's own name counts; it can never lead out of the folder.
        const std::u16string name = System::FileName::getFileName(path);
        // Throws for a type that cannot be installed, which ends the whole call, so the paths
        // should have passed isInstallFileList.
        const int kind = getInstallFileType(name);
        if (!isAcceptableName(name) || path.find(u'\\') != std::u16string::npos) {
            System::Log::warn(kPlace, "dropped file name refused: %s", utf8(path).c_str());
            continue;
        }
        if (!System::File::isRegularFile(path)) {
            System::Log::warn(kPlace, "dropped file is not a regular file: %s", utf8(path).c_str());
            continue;
        }
        const std::u16string subFolder = kind == kScriptFile ? findScriptSubFolder(name) : std::u16string();
        const std::u16string folder = System::FileName::expand(getInstallPluginScriptPath(kind, subFolder));
        const std::u16string destination = folder + name;
        if (System::FileName::getDirectory(destination) + u"/" != folder) {
            System::Log::warn(kPlace, "install target outside its folder refused: %s", utf8(destination).c_str());
            continue;
        }
        if (!confirmInstall(path, name, subFolder))
            continue;
        // The bytes the user accepted are the bytes installed: a private copy is taken now,
        // and the list records its digest.
        const std::u16string queue = System::FileName::expand(kInstallQueue);
        // The running number keeps equal names apart: two dropped files called a.anm2 become
        // "0_a.anm2" and "1_a.anm2".
        const std::u16string copy = queue + u"/" + System::formatText("%d_", int(installList.size())) + name;
        TrustEntry& entry = trustMap[makeKey(name, subFolder)];
        try {
            System::File::createDirectory(queue);
            if (!Platform::copyFilePrivately(utf8(path), utf8(copy)))
                throw System::Exception::makeLastError("CopyFile", kPlace);
        } catch (const std::exception& e) {
            System::Log::warn(kPlace, "dropped file not taken: %s", e.what());
            // The yes was recorded before the copy was tried. Taking it back makes the next check
            // of this key ask again.
            entry.trust = 0;
            continue;
        }
        entry.sha256 = Platform::sha256OfFile(utf8(copy));
        installList.push_back({copy, destination});
        installFlag = true;
    }
    if (!installFlag)
        return;
    // Saved before the restart, so that the new run finds the digest of the installed bytes and
    // does not ask a second time.
    saveTrustList();
    // The restarted program opens the project from the restart copy: restarting without one
    // would throw the user's edits away, so that needs their word, and keeping them is the default.
    auto* edit = Edit::EditService::get();
    // Without an edit service there is nothing to save and the restart goes ahead. If saving
    // fails, an unset restartWithoutProject counts as a no.
    if (edit && !edit->saveRestartProject() && !(restartWithoutProject && restartWithoutProject())) {
        System::Log::warn("Plugin::ModuleService::installFiles",
            "install cancelled: the restart project could not be saved");
        for (const InstallFile& file : installList)
            System::File::remove(file.source);
        installList.clear();
        installFlag = false;
        return;
    }
    System::restartRequested = true;
    if (quitForInstall)
        quitForInstall();
}

void ModuleService::executeInstallPluginScriptFile()
{
    constexpr const char* kPlace = "Plugin::ModuleService::executeInstallPluginScriptFile";
    // A second call, such as the destructor's after an explicit one, finds the flag cleared and
    // does nothing.
    if (!installFlag)
        return;
    for (const InstallFile& file : installList) {
        System::Log::info(kPlace, "install : %s", utf8(file.destination).c_str());
        // A failed copy is shown to the user, and the loop goes on with the remaining files.
        if (!Platform::copyFilePrivately(utf8(file.source), utf8(file.destination))) {
            const std::runtime_error failure = System::Exception::makeLastError("CopyFile", kPlace);
            System::showExceptionBox(failure.what());
        }
        System::File::remove(file.source);
    }
    installList.clear();
    installFlag = false;
}

} // namespace Plugin
