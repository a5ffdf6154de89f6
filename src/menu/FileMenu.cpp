/*
 * Fills the File menu and carries out its commands by handing them to the edit, output, plugin and
 * window services. A list passes back only the index of the chosen item, so its texts must keep
 * the order of the service's own list. The two history lists are live and looked up again at the
 * click, while writer, import and export names are copies taken when initialize runs. The edit
 * service must exist before its commands run.
 */
#include "menu/FileMenu.h"

#include "dialog/FileDialog.h"
#include "edit/EditService.h"
#include "plugin/CommonPluginService.h"
#include "plugin/OutputService.h"
#include "system/FileName.h"
#include "system/TranslateService.h"
#include "window/WindowService.h"

namespace Menu {
namespace {

// The count given to both history lists; an index beyond a shorter history becomes the empty text
// in entry.
constexpr int32_t kHistoryCount = 100;

Edit::EditService& edit() { return *Edit::EditService::get(); }

// Entry i of a history, or the empty text outside it.
std::u16string entry(const Edit::FileHistory& history, int32_t i)
{
    const auto& list = history.getList();
    return i >= 0 && size_t(i) < list.size() ? list[size_t(i)] : std::u16string();
}

void closeMainWindow()
{
    if (auto* window = Window::WindowService::get())
        window->close();
}

} // namespace

void FileMenu::openProject()
{
    auto& service = edit();
    // Asked before the dialog, so a refusal ends here with the current project still loaded.
    if (!service.confirmDiscard())
        return;
    // Starts as the current project's path; the dialog works on this same variable, which
    // loadProject then gets.
    std::u16string path = service.getProject().path;
    if (!Dialog::showOpenFileDialog(path, System::FileName::projectFilter()))
        return;
    service.loadProject(path, false, true);
}

void FileMenu::initialize()
{
    addItem(u"プロジェクトを新規作成", [] { edit().createProject(); }, 0x404E);
    addItem(u"プロジェクトを開く", [] { openProject(); }, 0x404F);
    addItem(u"プロジェクトを閉じる", [] {
        if (edit().confirmDiscard())
            edit().clearProject();
    }, 0);
    addItemList(u"最近使ったプロジェクト", kHistoryCount,
        [](int32_t i) { edit().openRecentProject(entry(edit().projectHistory(), i)); },
        [] { return edit().projectHistory().getList(); }, true);
    addItemList(u"バックアップしたプロジェクト", kHistoryCount,
        [](int32_t i) { edit().openBackupProject(entry(edit().backupHistory(), i)); },
        [] { return edit().backupHistory().getList(); }, true);
    addSeparator();
    addItem(u"プロジェクトを保存", [] { edit().save(); }, 0x4053);
    addItem(u"プロジェクトを別名で保存", [] { edit().saveProjectAs(); }, 0x6053);
    addSeparator();

    // The writers as the start-up scan left them; the list exists even when it is empty.
    std::vector<std::u16string> writers;
    // No plugin is skipped, so item i of the submenu stands for the plugin that outputFile(i) is
    // asked for.
    if (auto* output = Plugin::OutputService::get())
        for (const auto& plugin : output->getPlugins())
            writers.push_back(Translate::translate(plugin->getName()));
    // The text callback holds its own copy of the names, because the local vector ends with
    // initialize.
    addItemList(u"ファイル出力", int32_t(writers.size()),
        [](int32_t i) {
            if (auto* output = Plugin::OutputService::get())
                output->outputFile(i);
        },
        [writers] { return writers; }, false);
    // General plugins' entries, as registered during their start-up (later ones are refused).
    if (auto* general = Plugin::CommonPluginService::get()) {
        const auto names = [](const auto& list) {
            std::vector<std::u16string> texts;
            for (const auto& entry : list)
                texts.push_back(entry.name);
            return texts;
        };
        // Without entries there is no submenu at all, unlike the writers' list. Index i is the
        // position in importMenus().
        if (auto imports = names(general->importMenus()); !imports.empty())
            addItemList(u"インポート", int32_t(imports.size()), [](int32_t i) {
                if (auto* service = Plugin::CommonPluginService::get())
                    service->importMenuCallback(i);
            }, [imports] { return imports; }, false);
        if (auto exports = names(general->exportMenus()); !exports.empty())
            addItemList(u"エクスポート", int32_t(exports.size()), [](int32_t i) {
                if (auto* service = Plugin::CommonPluginService::get())
                    service->exportMenuCallback(i);
            }, [exports] { return exports; }, false);
    }
    addSeparator();
    addItem(u"プロジェクトを保存して終了", [] {
        // The close still asks when the save failed or was cancelled: the project is
        // still marked modified.
        edit().save();
        // Not reached when save throws: the guard around the whole action shows the exception
        // instead.
        closeMainWindow();
    }, 0);
    addItem(u"終了", [] { closeMainWindow(); }, 0);
}

} // namespace Menu
