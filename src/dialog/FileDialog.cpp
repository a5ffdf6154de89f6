#include "dialog/FileDialog.h"

#include "dialog/DialogItem.h"
#include "dialog/FileDialogTemplate.h"
#include "dialog/MessageBox.h"
#include "dialog/ModalGuard.h"
#include "platform/ui/FileDialog.h"
#include "system/FileName.h"

namespace Dialog {
namespace {

Platform::FileDialogRequest request(const std::u16string& path, const std::u16string& filter)
{
    Platform::FileDialogRequest r;
    r.path = path;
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

bool run(std::u16string& path, const Platform::FileDialogRequest& r)
{
    ModalGuard guard;
    const auto chosen = Platform::showFileDialog(r);
    if (!chosen)
        return false;
    path = *chosen;
    return true;
}

} // namespace

bool showOpenFileDialog(std::u16string& path, const std::u16string& filter)
{
    Platform::FileDialogRequest r = request(path, filter);
    r.save = false;
    r.defaultSuffix = defaultExtension(path, filter);
    return run(path, r);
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
    return run(path, r);
}

} // namespace Dialog
