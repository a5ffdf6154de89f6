/*
 * Rows whose value is picked from a drop-down list: a plain choice, a font, a file or a listed
 * entry, and a mask source. They share a base that owns the list button; it asks the row for its
 * table and current key, fills the one shared list box, and hands the picked key to the row's
 * select. Fonts, files and masks add a header button as a second way to choose. The caption is
 * derived from the item on reload, so it can be rebuilt at any time. Items with several sources
 * keep them exclusive by clearing the others on each choice.
 */
#include "component/EffectItemSelectControl.h"

#include "component/EffectSetting.h"
#include "component/PopupEntries.h"
#include "edit/EditService.h"
#include "edit/Project.h"
#include "edit/Scene.h"
#include "media/FontDefine.h"
#include "menu/PopupMenuBuilder.h"
#include "effect/EffectItemCheck.h"
#include "plugin/InputService.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "window/ListBox.h"

namespace Component {

// --- the button and its list ---

EffectItemSelectBase::EffectItemSelectBase(EffectItemBaseControl& row) : row(row)
{
    // Created without a size; each row's layout gives it its place through placeWheel.
    wheel = std::make_unique<Control::TextButtonWheelControl>(*row.children, 0, 0, 0, 0);
    wheel->align = Control::TextButtonControl::kLeftDropDown;
    wheel->action = [this](Control::ButtonControl&) { openList(); };
    // True only while the open list belongs to this row. The list box is shared, so without the
    // owner check a wheel turn here could step through another row's list.
    wheel->wheelFilter = [this](Control::TextButtonWheelControl&) {
        return Window::ListBox::isOpen() && Window::ListBox::owner() == this;
    };
    // A step runs the line it lands on: one notch, one choice.
    wheel->onWheel = [](Control::TextButtonWheelControl&, int16_t delta) { Window::ListBox::step(delta < 0 ? 1 : -1); };
}

EffectItemSelectBase::~EffectItemSelectBase()
{
    // The list's lines hold callbacks into this object, so a list still open has to close before
    // the object is gone. Another row's list is left open.
    if (Window::ListBox::isOpen() && Window::ListBox::owner() == this)
        Window::ListBox::close();
    wheel.reset();
}

void EffectItemSelectBase::placeWheel(int32_t left, int32_t margin) { wheel->setAnchors(left, 0, -margin, -2); }

void EffectItemSelectBase::openList()
{
    // A row may have no table; nothing opens then.
    const auto* list = table();
    if (!list)
        return;
    Window::ListBox::initialize();
    const int32_t current = currentKey();
    for (const auto& [key, name] : list->getEntries()) {
        // A plain copy for the lambda, since a structured binding cannot be captured before C++20.
        const int32_t k = key;
        Window::ListBox::addItem(Effect::EffectItem::displayText(name), [this, k] { select(k); }, key == current);
    }
    const auto& r = wheel->fullRect;
    // Passing this as owner is what the wheel filter and the destructor compare with.
    Window::ListBox::show(row.window, r.x, r.y, r.width, r.height, this);
}

// --- choice ---

EffectItemSelectControl::EffectItemSelectControl(EffectSetting& block,
    const std::shared_ptr<Effect::EffectBase>* effect, Effect::EffectItem& bound)
    : EffectItemControl(block, effect, bound, rowHeight()), EffectItemSelectBase(static_cast<EffectItemBaseControl&>(*this))
{
    label = std::make_unique<Control::TextControl>(*content, 0, 0, labelWidth, 0, bound.getDisplayName(),
        Control::TextControl::kLeftEllipsis);
    // The select base has built the button by now, so reload can write its caption.
    reload();
}

EffectItemSelectControl::~EffectItemSelectControl() { label.reset(); }

void EffectItemSelectControl::layout()
{
    // Set ahead of the base layout, which works from the anchors. With a label of 100 and a margin
    // of 4, the button starts at 108.
    placeWheel(margin + labelWidth + margin, margin);
    EffectItemBaseControl::layout();
}

std::u16string EffectItemSelectControl::entryName(const Effect::EffectItemSelect::SharedList* list, int32_t key,
    const Effect::EffectItem& item)
{
    // No list, or an empty one, is not worth a warning: there is nothing the key could be missing
    // from.
    if (!list || list->empty())
        return {};
    if (!list->containsValue(key)) {
        // Shown as nothing rather than failing the block; the value is kept as it is.
        System::Log::warn("Component::EffectItemSelectControl::reload", "select value %d of [%s] is not in its list.",
            key, item.nameUtf8().c_str());
        return {};
    }
    return Effect::EffectItem::displayText(list->nameOf(key));
}

std::u16string EffectItemSelectControl::shownName(const Effect::EffectItemSelect& item)
{
    return entryName(item.list, item.value, item);
}

void EffectItemSelectControl::reload()
{
    if (item)
        wheel->caption = shownName(*item);
}

// Keeps a key that the list knows and swaps an unknown one for the list's first value. With keys
// 0, 1 and 2, key 1 stays and key 7 becomes the first value; with no list or an empty one, 7 stays
// 7, as there is nothing to check against.
int32_t EffectItemSelectControl::listedKey(const Effect::EffectItemSelect::SharedList* list, int32_t key)
{
    return !list || list->empty() || list->containsValue(key) ? key : list->firstValue();
}

void EffectItemSelectControl::select(int32_t key)
{
    // Checked against the target's own list, not this row's, so the stored key fits the item it is
    // written to.
    changeValue([key](Effect::EffectItemSelect& target) { target.value = listedKey(target.list, key); });
}

// --- font ---

EffectItemFontSelectControl::EffectItemFontSelectControl(EffectSetting& block,
    const std::shared_ptr<Effect::EffectBase>* effect, Effect::EffectItem& bound)
    : EffectItemControl(block, effect, bound, rowHeight()), EffectItemSelectBase(static_cast<EffectItemBaseControl&>(*this))
{
    header = std::make_unique<Control::TextButtonControl>(*content, 0, 0, labelWidth, 0);
    header->caption = bound.getDisplayName();
    header->action = [this](Control::ButtonControl&) { showFontMenu(); };
    reload();
}

EffectItemFontSelectControl::~EffectItemFontSelectControl() { header.reset(); }

void EffectItemFontSelectControl::layout()
{
    placeWheel(margin + labelWidth + margin, margin);
    EffectItemBaseControl::layout();
}

void EffectItemFontSelectControl::reload()
{
    // A font the project names that is not installed shows by its name; it is kept.
    if (item)
        wheel->caption = item->fontName();
}

void EffectItemFontSelectControl::select(int32_t key)
{
    changeValue([key](Effect::EffectItemFontSelect& target) {
        target.value = EffectItemSelectControl::listedKey(target.list, key);
        // The name kept for a font outside the list is dropped, as the key now says which font is
        // meant.
        target.unlisted.clear();
    });
}

// Turns a family name into a list key. An empty name takes the default font silently; a name that
// is not in the list takes it too, but leaves a warning.
int32_t EffectItemFontSelectControl::keyOfFont(std::u16string_view name)
{
    const auto& list = Effect::EffectItemFontSelect::getFontList();
    if (!name.empty() && list.contains(name))
        return list.valueOf(name);
    if (!name.empty())
        System::Log::warn("Component::EffectItemFontSelectControl::chooseFont",
            "font [%s] is not in the font list; the default font is taken.", System::WideToUtf8(name).c_str());
    return Effect::EffectItemFontSelect::defaultFontPosition();
}

// The font menu deals in names and the list in keys; both ways end in select.
void EffectItemFontSelectControl::chooseFont(std::u16string_view name) { select(keyOfFont(name)); }

void EffectItemFontSelectControl::showFontMenu()
{
    if (!item)
        return;
    showPopup(fontMenu());
}

std::vector<Window::MenuEntry> EffectItemFontSelectControl::fontMenu()
{
    if (!item)
        return {};
    // Copied up front, so the menu can mark the current font from a name that stays valid while it
    // is built.
    const std::u16string current = item->fontName();
    return builtEntries([&](Edit::MenuTarget& popup) {
        Menu::buildFontMenu(popup, current, [this](Media::FontDefine& font) { chooseFont(font.familyName); });
    });
}

// --- combo file ---

EffectItemComboFileControl::EffectItemComboFileControl(EffectSetting& block,
    const std::shared_ptr<Effect::EffectBase>* effect, Effect::EffectItem& bound)
    : EffectItemControl(block, effect, bound, rowHeight()), EffectItemSelectBase(static_cast<EffectItemBaseControl&>(*this))
{
    header = std::make_unique<Control::TextButtonControl>(*content, 0, 0, labelWidth, 0);
    header->caption = bound.getDisplayName();
    header->toolTip = u"ファイルから選択";
    header->action = [this](Control::ButtonControl&) { chooseFile(); };
    reload();
}

EffectItemComboFileControl::~EffectItemComboFileControl() { header.reset(); }

void EffectItemComboFileControl::layout()
{
    placeWheel(margin + labelWidth + margin, margin);
    EffectItemBaseControl::layout();
}

// The order decides which source shows: a kept unlisted text first, then a selected entry (0 or
// above), and last the file name from the path. The result is empty for a selected key that is
// missing from the list.
std::u16string EffectItemComboFileControl::shownText(const Effect::EffectItemComboFile& item)
{
    if (!item.unlisted.empty())
        return item.unlisted;
    if (item.selected >= 0)
        return EffectItemSelectControl::entryName(item.list, item.selected, item);
    return System::FileName::getFileName(item.path);
}

void EffectItemComboFileControl::reload()
{
    if (item)
        wheel->caption = shownText(*item);
}

void EffectItemComboFileControl::select(int32_t key)
{
    changeValue([key](Effect::EffectItemComboFile& target) {
        target.selected = EffectItemSelectControl::listedKey(target.list, key);
        // Path and unlisted text go with the pick; a leftover unlisted text would win in shownText
        // and hide the new entry.
        target.path.clear();
        target.unlisted.clear();
    });
}

void EffectItemComboFileControl::updateFile(const std::u16string& path) { storeFile(path, true); }

void EffectItemComboFileControl::chooseFile()
{
    if (item)
        chooseFileFrom(item->path, item->filter);
}

// --- mask ---

EffectItemMaskSelectControl::EffectItemMaskSelectControl(EffectSetting& block,
    const std::shared_ptr<Effect::EffectBase>* effect, Effect::EffectItem& bound)
    : EffectItemControl(block, effect, bound, rowHeight()), EffectItemSelectBase(static_cast<EffectItemBaseControl&>(*this))
{
    header = std::make_unique<Control::TextButtonControl>(*content, 0, 0, labelWidth, 0);
    header->caption = bound.getDisplayName();
    header->toolTip = u"ファイル・シーンから選択";
    header->action = [this](Control::ButtonControl&) { showPopup(sourceMenu()); };
    // Brings the check in line with the item as it was loaded, before any edit. The result is
    // dropped, since no edit section is open here to refresh.
    if (item)
        updateCompanion(*item);
    reload();
}

EffectItemMaskSelectControl::~EffectItemMaskSelectControl() { header.reset(); }

void EffectItemMaskSelectControl::layout()
{
    placeWheel(margin + labelWidth + margin, margin);
    EffectItemBaseControl::layout();
}

// Four sources in order: unlisted text, file, figure, scene. A file counts only while figure and
// scene are both negative, and the path that stands for no source shows as nothing.
std::u16string EffectItemMaskSelectControl::shownText(const Effect::EffectItemMaskSelect& item)
{
    if (!item.unlisted.empty())
        return item.unlisted;
    if (item.figure < 0 && item.scene < 0)
        return item.path == Effect::EffectItemMaskSelect::kNoSource ? std::u16string()
                                                                    : System::FileName::getFileName(item.path);
    // A scene of 0 or above wins over the figure, so the figure is read only when no scene is set.
    if (item.scene < 0)
        return EffectItemSelectControl::entryName(item.figureList, item.figure, item);
    auto* edit = Edit::EditService::get();
    const Edit::SceneRef scene = edit ? edit->getProject().getScene(item.scene) : nullptr;
    // The item can name a scene that the project no longer has; the caption is blank then and the
    // id stays in the item.
    if (!scene)
        return {};
    return scene->name.empty() ? Edit::Scene::getDefaultName(scene->id) : scene->name;
}

// Sets the check's enabled state from the scene and reports whether it changed. With scene at -1
// the check is off; choosing scene 3 turns it on and gives true, and going on to scene 4 gives
// false.
bool EffectItemMaskSelectControl::updateCompanion(Effect::EffectItemMaskSelect& item)
{
    // The scene-length check means something only for a scene mask; greyed otherwise, so the
    // row stays where the user expects it.
    const bool on = item.scene >= 0;
    if (!item.lengthCheck || item.lengthCheck->enabled == on)
        return false;
    item.lengthCheck->enabled = on;
    return true;
}

// The check has its own row, so all settings are refreshed when its state flips, and only then, to
// spare a refresh on each pick.
void EffectItemMaskSelectControl::followCompanion(Edit::UpdateSection& section)
{
    if (updateCompanion(*item))
        section.refreshAllSettings();
}

void EffectItemMaskSelectControl::reload()
{
    if (item)
        wheel->caption = shownText(*item);
}

// The caption can go stale without the item changing, for example when the chosen scene is
// renamed. The text is worked out again and the button is drawn only if it differs.
void EffectItemMaskSelectControl::refresh()
{
    if (!item)
        return;
    std::u16string shown = shownText(*item);
    if (shown == wheel->caption)
        return;
    wheel->caption = std::move(shown);
    wheel->draw();
}

void EffectItemMaskSelectControl::select(int32_t key)
{
    changeValue(
        [key](Effect::EffectItemMaskSelect& target) {
            // The figure is set and the other three sources are cleared together; a scene left at
            // 0 or above would still win in shownText and keep the check enabled.
            target.figure = EffectItemSelectControl::listedKey(target.figureList, key);
            target.scene = -1;
            target.path.clear();
            target.unlisted.clear();
        },
        [this](Edit::UpdateSection& section) { followCompanion(section); });
}

void EffectItemMaskSelectControl::updateFile(const std::u16string& path)
{
    // The check is followed inside the same edit, as a file may replace a scene.
    if (item)
        storeFile(path, false, [this](Edit::UpdateSection& section) { followCompanion(section); });
}

void EffectItemMaskSelectControl::chooseFile()
{
    auto* inputs = Plugin::InputService::get();
    // Without the input service the dialog is asked for with no filter.
    if (item)
        chooseFileFrom(item->path, inputs ? &inputs->getImageFilter() : nullptr);
}

std::vector<Window::MenuEntry> EffectItemMaskSelectControl::sourceMenu()
{
    std::vector<Window::MenuEntry> entries;
    // Added before the service is checked, so a file can be chosen even when no scenes can be
    // listed.
    entries.push_back(menuItem(u"ファイルから選択", [this] { chooseFile(); }));
    auto* edit = Edit::EditService::get();
    if (!edit || !item)
        return entries;
    const auto& current = edit->getCurrentScene();
    // The line goes in ahead of the first scene that passes the test; a project with only the root
    // and the current scene gets no dangling separator.
    bool first = true;
    for (const auto& scene : edit->getProject().getScenes()) {
        if (scene->id == 0 || (current && scene->id == current->id))
            continue;
        if (first)
            entries.push_back(Window::MenuEntry::line());
        first = false;
        const std::u16string name = scene->name.empty() ? Edit::Scene::getDefaultName(scene->id) : scene->name;
        entries.push_back(checkItem(name, scene->id == item->scene, [this, id = scene->id] { selectScene(id); }));
    }
    return entries;
}

void EffectItemMaskSelectControl::selectScene(int32_t id)
{
    if (!item)
        return;
    // The item's own selectScene does the switch, and followCompanion runs in the same section, so
    // the length check becomes available with the new scene.
    writeOwn([this, id] { item->selectScene(id); }, false,
        [this](Edit::UpdateSection& section) { followCompanion(section); });
}

} // namespace Component
