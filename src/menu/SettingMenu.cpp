/*
 * Fills the Setting menu and does the work that some of its dialogs need around them. initialize()
 * registers one handler per item, and a handler looks up its services only when the item is
 * chosen. The cache size and input plugin handlers copy the live state into plain values, let the
 * dialog edit that copy and write it back only when show() reports OK, so a cancelled dialog
 * leaves those settings as they were. The menu order items instead hand the dialog pointers to the
 * live definitions.
 */
#include "menu/SettingMenu.h"

#include "cache/AudioCache.h"
#include "cache/CacheService.h"
#include "cache/ImageCache.h"
#include "cache/ModelCache.h"
#include "cache/VramCache.h"
#include "cache/WaveformCache.h"
#include "dialog/CacheSizeDialog.h"
#include "dialog/InputPluginDialog.h"
#include "dialog/LanguageDialog.h"
#include "dialog/MenuDefineDialog.h"
#include "dialog/LogSettingDialog.h"
#include "dialog/SettingDialogs.h"
#include "dialog/ShortcutKeyDialog.h"
#include "edit/EditService.h"
#include "edit/UpdateSection.h"
#include "effect/AliasDefine.h"
#include "effect/EffectDefine.h"
#include "effect/EffectService.h"
#include "effect/MovementDefine.h"
#include "effect/MovementParamsDefine.h"
#include "effect/MovementParamsManager.h"
#include "effect/PaletteManager.h"
#include "effect/PresetColorDefine.h"
#include "menu/FontMenuList.h"
#include "plugin/InputPlugin.h"
#include "plugin/InputService.h"
#include "render/MoviePlayer.h"
#include "render/RenderService.h"
#include "system/FileName.h"
#include "system/SettingService.h"
#include "system/TranslateService.h"

namespace Menu {

namespace {

// Reads the present sizes, runs the dialog and applies what OK gave: every cache limit the
// same way (each cache evicts under its own lock), then the open-file cache under the input
// service's lock; the buffering time counts from the next playback start.
void cacheSizes()
{
    auto* caches = Cache::CacheService::get();
    auto* input = Plugin::InputService::get();
    auto* render = Render::RenderService::get();
    Dialog::CacheSizeDialog::Values values;
    // The list is positional, so its order must follow the members of Values. The last two entries
    // put the defaults back unchanged; the two blocks below replace them when their service
    // exists.
    if (caches)
        values = {caches->getImageCache().getConfiguredSize(), caches->getAudioCache().getConfiguredSize(),
            caches->getWaveformCache().getConfiguredSize(), caches->getModelCache().getConfiguredSize(),
            caches->getVramCache().getConfiguredSize(), values.fileHandleMax, values.bufferTime};
    if (input)
        values.fileHandleMax = input->getFileHandleMax();
    if (render)
        values.bufferTime = render->moviePlayer().bufferTime;
    auto* settings = Setting::SettingService::get();
    Dialog::CacheSizeDialog dialog;
    dialog.title = u"キャッシュサイズの設定";
    // Without a setting service the dialog gets 16384 in place of the physical memory.
    if (!dialog.show(values, settings ? settings->system().physicalMemory : 16384))
        return;
    // The services are tested again here, so a value edited for an absent service is simply
    // dropped.
    if (caches) {
        caches->getImageCache().setMaxSize(values.image);
        caches->getAudioCache().setMaxSize(values.audio);
        caches->getWaveformCache().setMaxSize(values.waveform);
        caches->getModelCache().setMaxSize(values.model);
        caches->getVramCache().setMaxSize(values.vram);
    }
    if (input)
        input->setFileHandleMax(values.fileHandleMax);
    if (render)
        render->moviePlayer().bufferTime = values.bufferTime;
}

// The readers' order and extensions. The waveform builds stay paused while the dialog is
// open (and resume on every way out); on OK the caches are emptied first and the new order
// set after, in one transaction, so that no load sees a half-changed list of readers.
void inputPlugins()
{
    auto* input = Plugin::InputService::get();
    auto* caches = Cache::CacheService::get();
    if (!input)
        return;
    // A guard object, so that the early returns and an exception lift the pause as well. It is
    // declared before the edit section and therefore destroyed after it: builds resume only once
    // the section is gone.
    struct PausedWaveforms {
        Cache::WaveformCache* cache;
        explicit PausedWaveforms(Cache::WaveformCache* c) : cache(c)
        {
            if (cache) {
                cache->cancelAndWait();
                cache->setCancelBuilds(true);
            }
        }
        ~PausedWaveforms()
        {
            if (cache)
                cache->setCancelBuilds(false);
        }
    } paused(caches ? &caches->getWaveformCache() : nullptr);

    const auto& plugins = input->getPluginList();
    // Joins with commas, so avi and mp4 become "avi,mp4", then applies the dialog's own filter.
    // Defaults and present extensions both pass through here, which gives the dialog the two texts
    // in the same form.
    auto joined = [](const std::vector<std::u16string>& list) {
        std::u16string text;
        for (const auto& extension : list)
            text += (text.empty() ? u"" : u",") + extension;
        return Dialog::InputPluginDialog::filterExtensions(text);
    };
    std::vector<Dialog::InputPluginDialog::Entry> entries;
    for (size_t i = 0; i < plugins.size(); ++i) {
        Plugin::InputPlugin* plugin = plugins[i].get();
        Dialog::InputPluginDialog::Entry entry;
        entry.name = Translate::translate(plugin->getName());
        entry.defaults = joined(System::FileName::getFilterExtensions(plugin->getFileFilter()));
        entry.extensions = joined(plugin->getExtensionList());
        // Only a plugin with the setting flag gets a callback; for the others showSetting stays as
        // constructed. The lambda holds a bare plugin pointer, which is enough because the entries
        // do not outlive this function.
        if (plugin->getKind() & Plugin::InputPlugin::kKindSetting)
            entry.showSetting = [plugin](void* owner) { MenuBase::guarded([plugin, owner] { plugin->showSetting(owner); })(); };
        // The way back from a row to its plugin once the dialog has rearranged the rows. If the
        // third plugin is moved to the top, entries[0].index is 2 and the new order starts with
        // plugins[2].
        entry.index = int32_t(i);
        entries.push_back(std::move(entry));
    }
    Dialog::InputPluginDialog dialog;
    dialog.title = u"入力プラグインの設定";
    if (!dialog.show(entries))
        return;
    // The rows are turned into plugin pointers before applyOrder() runs, because the indices mean
    // something only against the list as it stood when the dialog was filled.
    std::vector<std::pair<Plugin::InputPlugin*, std::u16string>> order;
    for (const auto& entry : entries)
        order.emplace_back(plugins[size_t(entry.index)].get(), entry.extensions);
    // The section lives until the function returns, so emptying the caches and applying the order
    // both happen inside it.
    Edit::UpdateSection section;
    if (auto* edit = Edit::EditService::get())
        edit->beginEdit(section);
    section.rebuildScene = true;
    section.objectChanged = true;
    if (caches)
        caches->discardCaches();
    input->applyOrder(order);
}

// One menu-order dialog over the definitions of a kind, in their present order.
template <class T>
void menuOrder(const char16_t* title, const std::vector<T*>& defines)
{
    // A vector of derived pointers does not convert to a vector of base pointers, so the elements
    // are copied one by one. They still point at the live definitions, and no step follows here
    // that depends on what show() returns.
    std::vector<Menu::MenuDefineBase*> list(defines.begin(), defines.end());
    Dialog::MenuDefineDialog dialog;
    dialog.title = title;
    dialog.show(list);
}

// Puts effect definitions and aliases into one list sorted by getOrder(). The sort is stable, so
// entries of equal order keep the sequence in which they were added, definitions before aliases:
// definitions A (3) and B (1) with alias C (1) give B, C, A. The list owns nothing; its pointers
// are good only while the service keeps the entries.
std::vector<Effect::EffectMenuDefine*> effectMenuDefines(Effect::EffectService& effects)
{
    std::vector<Effect::EffectMenuDefine*> list;
    for (auto* define : effects.getEffectDefines())
        list.push_back(define);
    for (const auto& alias : effects.getAliases())
        list.push_back(alias.get());
    std::stable_sort(list.begin(), list.end(), [](auto* a, auto* b) { return a->getOrder() < b->getOrder(); });
    return list;
}

} // namespace

// Each title appears twice, as the item's label and as the dialog's title, and the two have to be
// changed together.
void SettingMenu::initialize()
{
    addItem(u"ショートカットキーの設定", [] {
        if (auto* shortcuts = Window::ShortcutService::get()) {
            Dialog::ShortcutKeyDialog dialog;
            dialog.title = u"ショートカットキーの設定";
            dialog.show(*shortcuts);
        }
    }, 0);
    addItem(u"オブジェクト追加メニューの設定", [] {
        if (auto* effects = Effect::EffectService::get())
            menuOrder(u"オブジェクト追加メニューの設定", effectMenuDefines(*effects));
    }, 0);
    addItem(u"トラックバー移動メニューの設定", [] {
        if (auto* effects = Effect::EffectService::get())
            menuOrder(u"トラックバー移動メニューの設定", effects->getMovementList());
    }, 0);
    addItem(u"時間制御メニューの設定", [] {
        if (auto* effects = Effect::EffectService::get())
            menuOrder(u"時間制御メニューの設定", effects->movementParams().getParamsList());
    }, 0);
    addItem(u"プリセット色メニューの設定", [] {
        if (auto* effects = Effect::EffectService::get())
            menuOrder(u"プリセット色メニューの設定", effects->palettes().getPresetColorList());
    }, 0);
    // Unlike the other order items this one has a second step: the dialog works on the entries of
    // FontMenuList, and applyToFonts() runs only after OK.
    addItem(u"フォントメニューの設定", [] {
        auto* fonts = FontMenuList::get();
        if (!fonts)
            return;
        Dialog::MenuDefineDialog dialog;
        dialog.title = u"フォントメニューの設定";
        if (dialog.show(fonts->getList()))
            fonts->applyToFonts();
    }, 0);
    addItem(u"入力プラグインの設定", &inputPlugins, 0);
    addItem(u"バックアップ履歴の設定", [] {
        if (auto* edit = Edit::EditService::get())
            edit->settingBackup();
    }, 0);
    addItem(u"キャッシュサイズの設定", &cacheSizes, 0);
    // The dialogs from here on need no values from this menu and no work afterwards, so
    // showTitled() gets nothing but the title.
    addItem(u"ファイル出力の設定", [] { Dialog::showTitled<Dialog::OutputFileSettingDialog>(u"ファイル出力の設定"); }, 0);
    addItem(u"共通操作の設定", [] { Dialog::showTitled<Dialog::GeneralSettingDialog>(u"共通操作の設定"); }, 0);
    addItem(u"画面の設定", [] { Dialog::showTitled<Dialog::DislpaySettingDialog>(u"画面の設定"); }, 0);
    addItem(u"ログの設定", [] { Dialog::showTitled<Dialog::LogSettingDialog>(u"ログの設定"); }, 0);
    addItem(u"言語の設定", [] { Dialog::showTitled<Dialog::LanguageDialog>(u"言語の設定"); }, 0);
}

} // namespace Menu
