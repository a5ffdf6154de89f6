#include "dialog/FileDialog.h"

#include <algorithm>

#include "dialog/DialogItem.h"
#include "dialog/FileDialogTemplate.h"
#include "dialog/FileDialogTemplate.h"
#include "dialog/MessageBox.h"
#include "dialog/ModalGuard.h"
#include "edit/EditService.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/ForeignWindow.h"
#include "system/Config.h"
#include "system/File.h"
#include "system/FileName.h"
#include "system/Text.h"

namespace Dialog {
namespace {

// The folder last used is kept per kind of file, the kind named by the patterns of the
// filter's first entry ("*.tvp2"), in the user's settings; and the folder of the last file
// chosen in any of the dialogs, under a key no patterns make.
constexpr const char* kFolderSection = "FileDialog";
constexpr const char* kLastFolderKey = "LastFolder";

std::string kindOf(const std::u16string& filter)
{
    const auto pairs = System::FileName::getFilterPairs(filter);
    return pairs.empty() || pairs.front().second.empty() ? std::string("*") : System::WideToUtf8(pairs.front().second);
}

// The user's settings; in a tool that has none, an empty document that goes with the call.
std::shared_ptr<System::IniFile> settings() { return System::Config::acquireUserDocument(); }

// Where a dialog opens when its path names no folder that exists: the folder last used for
// this kind of file, else the folder last used by any of the dialogs (where the user was
// working last, as a first export after choosing a picture), else the project's folder;
// empty leaves it to the user's home.
std::u16string startFolder(const std::u16string& filter)
{
    if (const auto document = settings())
        for (const std::string& key : {kindOf(filter), std::string(kLastFolderKey)}) {
            const auto& last = document->getSection(kFolderSection).findValue(key);
            if (!last.text.empty() && System::File::isDirectory(last.toString()))
                return last.toString();
        }
    if (auto* edit = Edit::EditService::get()) {
        const std::u16string folder = System::FileName::getDirectory(System::FileName::expand(edit->getProject().path));
        if (!folder.empty() && System::File::isDirectory(folder))
            return folder;
    }
    return {};
}

void rememberFolder(const std::u16string& filter, const std::u16string& chosen)
{
    const std::u16string folder = System::FileName::getDirectory(chosen);
    if (const auto document = settings(); document && !folder.empty())
        for (const std::string& key : {kindOf(filter), std::string(kLastFolderKey)})
            document->getOrCreateValue(kFolderSection, key).setWide(folder);
}

} // namespace

void* FileDialogTemplate::ownerWindow() const
{
    return strip && strip->host ? Platform::pluginWindowHandle(strip->host->widget()) : nullptr;
}

std::vector<std::u16string> rememberedFolders()
{
    std::vector<std::u16string> folders;
    if (const auto document = settings()) {
        const auto section = document->getSection(kFolderSection);
        if (section.exists())
            for (const auto& [kind, folder] : section.keyMap())
                if (!folder.text.empty() && std::find(folders.begin(), folders.end(), folder.toString()) == folders.end())
                    folders.push_back(folder.toString());
    }
    return folders;
}

namespace {

Platform::FileDialogRequest request(const std::u16string& path, const std::u16string& filter)
{
    Platform::FileDialogRequest r;
    r.path = path;
    r.folder = startFolder(filter);
    r.filters = System::FileName::getFilterPairs(filter);
    r.filterIndex = std::max(System::FileName::findFilterIndex(filter, path) - 1, 0);
    r.failure = [](const std::exception& e) { showException(e); };
    return r;
}

// The preselected entry's extension; none when the path has an extension no entry names.
std::u16string defaultExtension(const std::u16string& path, const std::u16string& filter)
{
    const int found = System::FileName::findFilterIndex(filter, path);
    if (found == 0 && !System::FileName::getExtension(path).empty())
        return {};
    return System::FileName::getFilterExtension(filter, std::max(found - 1, 0));
}

bool run(std::u16string& path, const std::u16string& filter, const Platform::FileDialogRequest& r)
{
    ModalGuard guard;
    const auto chosen = Platform::showFileDialog(r);
    if (!chosen)
        return false;
    path = *chosen;
    rememberFolder(filter, path);
    return true;
}

} // namespace

bool showOpenFileDialog(std::u16string& path, const std::u16string& filter)
{
    Platform::FileDialogRequest r = request(path, filter);
    r.save = false;
    r.defaultSuffix = defaultExtension(path, filter);
    return run(path, filter, r);
}

bool showSaveFileDialog(std::u16string& path, const std::u16string& filter, const std::u16string& title,
    FileDialogTemplate* strip, bool useDefaultExtension, uint32_t flags)
{
    Platform::FileDialogRequest r = request(path, filter);
    r.save = true;
    r.title = dialogText(title);
    if (useDefaultExtension)
        r.defaultSuffix = defaultExtension(path, filter);
    r.overwritePrompt = (flags & kOverwritePrompt) != 0;
    if (strip) {
        r.onStripCreated = [strip](Platform::FileDialogStrip& s) {
            strip->strip = &s;
            strip->onInitDialog();
        };
        r.onStripResized = [strip](Platform::FileDialogStrip&) { strip->onSize(); };
        r.onStripCommand = [strip](Platform::FileDialogStrip&, int32_t id) { strip->onCommand(id); };
        r.onStripDestroyed = [strip] {
            strip->onDestroy();
            strip->strip = nullptr;
        };
    }
    return run(path, filter, r);
}

} // namespace Dialog
