/*
 * Lists the installed plugins and scripts in dialogs, and opens data folders and a configured web
 * page through the desktop's opener. Folders and the address are resolved at each click, checked,
 * and then passed to the opener as a single argument. The script list is gathered apart from its
 * dialog, as plain rows. The two opening functions report whether the opener was started; the menu
 * items ignore that result and leave the log to tell of a failure.
 */
#include "menu/EtcMenu.h"

#include "dialog/ListViewDialog.h"
#include "dialog/MessageBox.h"
#include "plugin/CommonPluginService.h"
#include "plugin/FilterPluginService.h"
#include "effect/EffectDefine.h"
#include "effect/EffectService.h"
#include "effect/ScriptEffect.h"
#include "effect/ScriptMovement.h"
#include "plugin/InputService.h"
#include "plugin/OutputService.h"
#include "plugin/ScriptModuleService.h"
#include "platform/os/Spawn.h"
#include "system/ExceptionBox.h"
#include "system/File.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/SettingService.h"
#include "system/Text.h"
#include "system/TranslateService.h"

namespace Menu {
namespace {

constexpr const char* kPlace = "Menu::EtcMenu";
constexpr const char* kOpener = "xdg-open";
constexpr const char16_t* kVersion = u"2.0beta19";

// text is the item's label; variable is kept unexpanded, and openFolder resolves it when the item
// is used.
struct Folder {
    const char16_t* text;
    const char16_t* variable;
};

// The order of the rows is the order in the submenu, and a new row is all that a new item needs.
constexpr Folder kFolders[] = {
    {u"アプリケーションデータフォルダ", u"%AppData%"},
    {u"スクリプトフォルダ", u"%Script%"},
    {u"プラグインフォルダ", u"%Plugin%"},
    {u"図形ファイルフォルダ", u"%Figure%"},
    {u"遷移画像ファイルフォルダ", u"%Transition%"},
    {u"エイリアスファイルフォルダ", u"%Alias%"},
    {u"初期値・プリセットフォルダ", u"%Default%"},
    {u"バックアップファイルフォルダ", u"%Backup%"},
    {u"ログファイルフォルダ", u"%Log%"},
    {u"言語ファイルフォルダ", u"%Language%"},
};

// The address must begin with "https://" and hold no control character or space: it is one
// argument of the opener and nothing else.
bool isWebAddress(const std::string& address)
{
    if (address.rfind("https://", 0) != 0 || address.size() <= 8)
        return false;
    // Read as unsigned: where char is signed, bytes from 0x80 up would be negative and fail the
    // test against 0x20.
    for (unsigned char c : address)
        if (c <= 0x20 || c == 0x7f)
            return false;
    return true;
}

} // namespace

bool EtcMenu::openFolder(const std::u16string& variable)
{
    const std::u16string folder = System::FileName::expand(variable);
    // A variable that expands to nothing ends here too, as does a folder that has not been
    // created; none is made.
    if (folder.empty() || !System::File::isDirectory(folder)) {
        System::Log::warnWide(kPlace, u"folder not found : " + folder);
        return false;
    }
    // An argument vector, never a shell: a path with spaces, quotes or "$(...)" is one argument.
    if (!Platform::spawnDetachedFromPath(kOpener, {System::WideToUtf8(folder)})) {
        System::Log::warnWide(kPlace, u"xdg-open could not be started for : " + folder);
        return false;
    }
    System::Log::infoWide(kPlace, u"open folder : " + folder);
    // True means that the opener was started, not that a folder window appeared.
    return true;
}

bool EtcMenu::openWebPage()
{
    // Stays empty without the setting service, and the address check below then refuses it.
    std::string address;
    if (auto* settings = Setting::SettingService::get())
        address = settings->config().findValue("WebPage").text;
    // Blanks are cut at the end first, then at the front: " x " becomes " x" and then "x". Text of
    // blanks only is already empty when the front is cut. Blanks inside the text remain and are
    // refused by isWebAddress.
    while (!address.empty() && (address.back() == ' ' || address.back() == '\t'))
        address.pop_back();
    address.erase(0, address.find_first_not_of(" \t") == std::string::npos ? address.size()
                                                                           : address.find_first_not_of(" \t"));
    if (!isWebAddress(address)) {
        System::Log::warn(kPlace, "web page address is not an https address: \"%s\"", address.c_str());
        return false;
    }
    if (!Platform::spawnDetachedFromPath(kOpener, {address})) {
        System::Log::warn(kPlace, "xdg-open could not be started for : %s", address.c_str());
        return false;
    }
    return true;
}

void EtcMenu::showPluginInformation()
{
    Dialog::ListViewDialog dialog;
    dialog.title = u"プラグイン情報";
    dialog.addColumn(u"プラグイン", 550);
    dialog.addColumn(u"種別", 150);
    // Generic because each service has its own plugin type; the accessor is passed in since common
    // plugins offer a field where the others have a method. Plugins with an empty information text
    // get no row.
    auto addKind = [&dialog](const auto& plugins, const char16_t* kind, auto information) {
        for (const auto& plugin : plugins)
            if (const std::u16string& text = information(*plugin); !text.empty())
                dialog.addRow({text, Dialog::dialogText(kind)});
    };
    if (auto* input = Plugin::InputService::get())
        addKind(input->getPluginList(), u"入力プラグイン", [](const auto& p) -> const std::u16string& { return p.getInformation(); });
    if (auto* output = Plugin::OutputService::get())
        addKind(output->getPlugins(), u"出力プラグイン", [](const auto& p) -> const std::u16string& { return p.getInformation(); });
    if (auto* filters = Plugin::FilterPluginService::get())
        addKind(filters->getPlugins(), u"フィルタプラグイン", [](const auto& p) -> const std::u16string& { return p.getInformation(); });
    if (auto* modules = Plugin::ScriptModuleService::get())
        addKind(modules->getModuleList(), u"スクリプトモジュール", [](const auto& m) -> const std::u16string& { return m.getInformation(); });
    if (auto* general = Plugin::CommonPluginService::get())
        addKind(general->getPlugins(), u"汎用プラグイン", [](const auto& p) -> const std::u16string& { return p.information; });
    dialog.show();
}

namespace {

// A plain function for each type, so that its address can stand in the group table. Types derived
// from T match as well.
template <class T>
bool isKind(const Effect::ScriptEffect& script)
{
    return dynamic_cast<const T*>(&script) != nullptr;
}

} // namespace

// Each row holds the text and then the translated kind.
std::vector<std::array<std::u16string, 2>> EtcMenu::scriptInformationRows()
{
    std::vector<std::array<std::u16string, 2>> rows;
    auto* effects = Effect::EffectService::get();
    const std::u16string scripts = System::FileName::expand(u"%Script%");
    // An empty script folder has to stop here: as a prefix it would match every absolute path.
    if (!effects || scripts.empty())
        return rows;
    // Installation scripts are part of the program: only the user's script folder is listed.
    auto inScriptFolder = [&scripts](const std::u16string& folder) {
        // The prefix must end at a path boundary. With "/data/Script", the folder "/data/Script/a"
        // is accepted, while "/data/Script2" is refused because character 12 is '2' and not '/'.
        // This relies on the expanded path having no slash at its end.
        return folder.size() >= scripts.size() && folder.compare(0, scripts.size(), scripts) == 0
            && (folder.size() == scripts.size() || folder[scripts.size()] == u'/');
    };
    auto add = [&rows](const Effect::ScriptSource& source, const char16_t* kind) {
        // A script without information is listed by its name, whereas such a plugin is left out of
        // its list.
        rows.push_back({source.information.empty() ? source.name : source.information, Dialog::dialogText(kind)});
    };
    // A local copy, so sorting it leaves the service's own list in its order.
    std::vector<Effect::EffectDefine*> defines = effects->getEffectDefines();
    Menu::sortByOrder(defines);
    // One group a kind of script (filters, objects, cameras), each in menu order, then the
    // movements; scene-change scripts are not listed.
    using Test = bool (*)(const Effect::ScriptEffect&);
    struct Group {
        Test is;
        const char16_t* kind;
    };
    static constexpr Group kGroups[] = {
        {&isKind<Effect::ScriptFilter>, u"フィルタ効果"},
        {&isKind<Effect::ScriptInput>, u"オブジェクト"},
        {&isKind<Effect::CameraScript>, u"カメラ効果"},
    };
    // The whole list is walked once for each group: the kind gives the outer order, and the menu
    // order holds within it.
    for (const Group& group : kGroups)
        for (Effect::EffectDefine* define : defines) {
            // The cast gives null for effects that are not scripts, and a script may also have no
            // resource; both are skipped.
            const auto* script = dynamic_cast<const Effect::ScriptEffect*>(define->getRegisteredInstance().get());
            if (script && script->resource && group.is(*script) && inScriptFolder(script->resource->folder))
                add(*script->resource, group.kind);
        }
    // Movements keep the order of the service's list, as they are not sorted here.
    for (Effect::MovementDefine* define : effects->getMovementList()) {
        // Casting the address gives null for movements that are not scripts; casting the reference
        // would throw.
        const auto* movement = dynamic_cast<const Effect::ScriptMovement*>(&define->getMovement());
        if (movement && inScriptFolder(movement->script.folder))
            add(movement->script, u"トラックバー");
    }
    return rows;
}

void EtcMenu::showScriptInformation()
{
    Dialog::ListViewDialog dialog;
    dialog.title = u"スクリプト情報";
    dialog.addColumn(u"スクリプト情報", 550);
    dialog.addColumn(u"種別", 150);
    // With no rows the dialog still opens, empty.
    for (const auto& row : scriptInformationRows())
        dialog.addRow({row[0], row[1]});
    dialog.show();
}

void EtcMenu::initialize()
{
    addItem(u"プラグイン情報", &EtcMenu::showPluginInformation, kNoShortcut);
    addItem(u"スクリプト情報", &EtcMenu::showScriptInformation, kNoShortcut);
    addSeparator();
    Window::BaseMenu& folders = addSubmenu(u"アプリケーションデータ");
    // The callback owns a string copy of the variable, ready for openFolder. insertItem is given
    // an already guarded callable, while the entries made with addItem pass theirs plain.
    for (const Folder& folder : kFolders)
        folders.insertItem(folder.text, guarded([variable = std::u16string(folder.variable)] { openFolder(variable); }));
    Window::BaseMenu& web = addSubmenu(u"Webサイト");
    web.insertItem(u"Tarvok Plenar2 Webページ", guarded([] { openWebPage(); }));
    addSeparator();
    addItem(u"バージョン情報", [] {
        Dialog::showInformation(std::u16string(System::kProductTitle) + u" " + kVersion, u"バージョン情報");
    }, kNoShortcut);
}

} // namespace Menu
