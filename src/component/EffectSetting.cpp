/*
 * Builds, paints and runs the commands of one settings block, which stands for an effect and,
 * where there is one, its companion. buildRows() turns the items of both into row controls and is
 * the one place that fills controls; folding goes through it too, leaving the header alone. Menu
 * commands act on the pane's target object, and some of them can replace the block while they run,
 * so code after such a call relies on local copies. Resetting and saving defaults treat the effect
 * and its companion alike.
 */
#include "component/EffectSetting.h"

#include <algorithm>

#include "component/EffectItemBaseControl.h"
#include "component/PopupEntries.h"
#include "component/SettingComponent.h"
#include "component/EffectSettingHeader.h"
#include "component/SettingHeader.h"
#include "control/ControlDraw.h"
#include "control/IconShapes.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/EffectManager.h"
#include "effect/EffectDefine.h"
#include "effect/EffectService.h"
#include "effect/SafeName.h"
#include "menu/PopupMenuBuilder.h"
#include "system/Exception.h"
#include "system/ExceptionBox.h"
#include "system/Text.h"
#include "undo/UndoService.h"
#include "system/Log.h"
#include "window/StyleBrushTable.h"

namespace Component {

EffectSetting::SetupHook EffectSetting::setupHook;

EffectSetting::EffectSetting(SettingComponent& settings, Window::ControlContainer& container,
    std::shared_ptr<Effect::EffectBase> effect, std::shared_ptr<Effect::EffectBase> companion)
    : WindowControlRenderTarget(container, 0, 0, 0, EffectItemBaseControl::rowHeight() + 2), settings(settings),
      effect(std::move(effect)), companion(std::move(companion)), header(EffectItemBaseControl::rowHeight() + 2),
      rows(std::make_unique<Window::ControlContainer>(container.owner, &fullRect, depth))
{
    acceptsContextMenu = true;
    acceptsFileDrop = true;
    // The container refers to the block's rectangles by address, so it follows their changes
    // without being told.
    rows->clipRect = &visibleRect;
    rows->holder = this;
    // Two pixels of the pane's ground part the blocks; the header takes the rest.
    headerRow = std::make_unique<EffectSettingHeader>(*this, *rows, 2, header - 2);
    // Comes last because it uses headerRow and rows and passes this block to the items and the
    // hook.
    buildRows();
}

EffectSetting::~EffectSetting()
{
    // A block taken away in the middle of a drag still leaves its swaps as one step.
    if (dragUndoOpen)
        if (auto* undo = Undo::UndoService::get())
            undo->commit();
    // The order is spelled out because controls is declared before rows and would otherwise be
    // destroyed after the container that rowContainer() hands out. The header was built in that
    // container as well.
    controls.clear();
    headerRow.reset();
    rows.reset();
}

void EffectSetting::buildRows()
{
    controls.clear();
    // A fresh list, made before any row exists: rows join it while they are being built, and
    // editors of the previous rows must not stay in the Tab order.
    editors = std::make_shared<Control::EditFocusGroup::Members>();
    headerRow->showFolded(folded());
    if (folded())
        return;
    // The effect decides which of its items show before the rows are made, and reaches the
    // rows once they are; unfolding builds them again, so it runs both each time. The
    // output's rows (position, size) come before the input's own.
    for (const auto* e : {&companion, &effect}) {
        // A block without a companion holds a null pointer here.
        if (!*e)
            continue;
        (*e)->updateItemStates();
        for (Effect::EffectItem* item : (*e)->items) {
            // The loop runs over the addresses of the two members, so *e is the member itself. Row
            // constructors take a pointer to a shared_ptr, and one to a loop copy would dangle.
            auto control = item->createControl(this, *e);
            // An item may yield no row, so a position in controls is not a position in the
            // effect's items; findItemControl() is the way from one to the other.
            if (control)
                controls.push_back(std::move(control));
        }
    }
    // A second pass, so that rows of both effects exist before either setup looks for them.
    for (const auto* e : {&effect, &companion})
        if (*e) {
            (*e)->setupSettingControls(*this);
            // Called through a copy, which survives setupHook being replaced during the call.
            if (auto hook = setupHook)
                hook(*this, *e);
        }
}

// Matches by the item's address. The result is null for an item without a row, and for every item
// while the block is folded.
EffectItemBaseControl* EffectSetting::findItemControl(const Effect::EffectItem* item) const
{
    for (const auto& c : controls)
        if (c->getItem() == item)
            return c.get();
    return nullptr;
}

void EffectSetting::reloadState()
{
    // The loop below walks controls directly, so a row's reload() must not cause buildRows() to
    // run; that would clear the vector under the loop.
    headerRow->reload();
    for (const auto& c : controls)
        c->reload();
}

void EffectSetting::toggleFold()
{
    // Only the effect carries the mark; the companion's own is left alone. The rows are rebuilt
    // before the pane places its blocks, so that the placing sees the new set of rows.
    effect->hidden = !effect->hidden;
    buildRows();
    settings.layoutBlocks();
    settings.resize();
    settings.draw();
}

void EffectSetting::resize() { rows->updateLayout(); }

void EffectSetting::draw()
{
    const bool selected = settings.highlightedEffect == effect.get();
    {
        // This scope closes before the header and rows draw themselves. When it is empty the
        // return leaves the whole method, so they are skipped too.
        Control::ControlScope scope(*this);
        if (scope.empty())
            return;
        const int32_t w = fullRect.width, h = fullRect.height;
        fillRectangle(0, 0, w, h,
            brush(selected ? Window::StyleBrushTable::kGroupingSelect : Window::StyleBrushTable::kGrouping));
        fillRectangle(0, 0, w, 2, brush(Window::StyleBrushTable::kBackground));
    }
    headerRow->draw();
    // The copied vector keeps each row alive to the end of the loop, even if drawing one makes the
    // block build its rows again.
    for (const auto& c : std::vector<std::shared_ptr<EffectItemBaseControl>>(controls))
        c->draw();
    // The frame needs a second scope after the rows, as they would otherwise paint over it.
    if (selected) {
        Control::ControlScope scope(*this);
        if (!scope.empty())
            drawRectangle(0, 0, fullRect.width, fullRect.height, brush(Window::StyleBrushTable::kBorderFocus), 2);
    }
}

void EffectSetting::onContextMenu(int32_t, int32_t)
{
    // The block stays marked while its menu is open. The chosen command may rebuild the
    // blocks (this one too), so the mark is cleared through the window afterwards.
    SettingComponent& window = settings;
    // Holding the effect keeps its address from being reused, so the comparison after the menu
    // cannot match a different effect.
    const std::shared_ptr<Effect::EffectBase> marked = effect;
    if (window.highlightedEffect != marked.get()) {
        window.clearHighlight();
        window.highlightedEffect = marked.get();
        draw();
    }
    // From here on no member may be used, since the block may be gone; window and marked are
    // locals for that reason. The mark is cleared only if it is still on this effect.
    showPopup(contextMenu());
    if (window.highlightedEffect == marked.get())
        window.clearHighlight();
}

std::vector<Window::MenuEntry> EffectSetting::contextMenu()
{
    std::vector<Window::MenuEntry> entries;
    const Edit::ObjectRef object = settings.target();
    if (!object)
        return entries;
    // The effect menus of a group as a submenu: filters go in after this effect, an input or
    // output takes the place of the object's own.
    auto effectMenu = [&](const char16_t* text, uint8_t group, uint8_t media,
                          const std::shared_ptr<Effect::EffectBase>& anchor) {
        Window::MenuEntry e = menuItem(text, {});
        e.submenu = builtEntries([&](Edit::MenuTarget& popup) { Menu::buildEffectMenu(popup, object, group, media, anchor); });
        return e;
    };
    // The first block cannot be deleted or cut, and copying is offered for filters only; the flags
    // below grey out entries rather than leave them out.
    const bool first = isFirstBlock();
    const bool filter = effect->type == Effect::EffectBase::kFilter;
    entries.push_back(effectMenu(u"フィルタ効果を追加", Effect::EffectService::kFilterMenu,
        SettingHeader::filterMedia(*object), effect));
    // Captures the object and effect by value, so the removal does not depend on this block
    // surviving it.
    entries.push_back(menuItem(u"フィルタ効果を削除",
        [object, e = effect] { Edit::EditCommand::removeEffect(object, e); }, !first));
    entries.push_back(Window::MenuEntry::line());
    entries.push_back(menuItem(u"切り取り", [this] { cutEffect(); }, !first));
    entries.push_back(menuItem(u"コピー", [this] { copyEffect(); }, filter));
    entries.push_back(menuItem(u"貼り付け", [this] { pasteEffect(); }, !settings.clipboard.empty()));
    entries.push_back(Window::MenuEntry::line());
    entries.push_back(menuItem(u"以降を切り取り", [this] { cutAfterEffect(); }, !first));
    entries.push_back(menuItem(u"以降をコピー", [this] { copyAfterEffect(); }, filter));
    // The chain must not be empty, because the media is read from its first effect. Both switch
    // menus use that media and have no anchor effect.
    if (effect->type == Effect::EffectBase::kInput && !object->effects.empty()) {
        const uint8_t media = object->effects.front()->media;
        entries.push_back(Window::MenuEntry::line());
        entries.push_back(effectMenu(u"オブジェクトの入力切替", Effect::EffectBase::kInput, media, nullptr));
        entries.push_back(effectMenu(u"オブジェクトの出力切替", Effect::EffectBase::kOutput, media, nullptr));
    }
    entries.push_back(Window::MenuEntry::line());
    entries.push_back(menuItem(u"設定を初期化", [this] { setDefaultSetting(); }));
    Window::MenuEntry save = menuItem(u"設定を保存", {});
    save.submenu.push_back(menuItem(u"現在の設定を初期値にする", [this] { saveDefaults(false); }));
    save.submenu.push_back(menuItem(u"初期値を標準に戻す", [this] { saveDefaults(true); }));
    entries.push_back(std::move(save));
    entries.push_back(Window::MenuEntry::line());
    entries.push_back(menuItem(u"エイリアスを作成", [this] { saveAlias(); }));
    entries.push_back(Window::MenuEntry::line());
    entries.push_back(menuItem(u"全ての項目を折りたたみ/展開", [this] { settings.toggleAllFolds(); }));
    entries.push_back(Window::MenuEntry::line());
    settings.addWindowMenu(entries);
    return entries;
}

Control::BitmapButtonControl* EffectSetting::switchButton() const { return headerRow->switchButton(); }

std::vector<Window::MenuEntry> EffectSetting::switchMenu() const
{
    const Edit::ObjectRef object = settings.target();
    if (!object)
        return {};
    // Effects of any type other than these three add nothing to the list.
    return builtEntries([&](Edit::MenuTarget& popup) {
        if (effect->type == Effect::EffectBase::kFilter)
            Menu::buildReplaceFilterMenu(popup, object, effect);
        else if (effect->type == Effect::EffectBase::kInput)
            Menu::buildReplaceInputMenu(popup, object, effect);
        else if (effect->type == Effect::EffectBase::kControl)
            Menu::buildReplaceControlMenu(popup, object, effect);
    });
}

void EffectSetting::saveAlias()
{
    const auto& blocks = settings.blockList();
    // The empty test comes first, as front() on an empty list is undefined.
    if (blocks.empty() || blocks.front().get() == this)
        Edit::EditCommand::saveSingleObjectAlias(settings.target());
    else
        Edit::EditCommand::saveEffectAlias(effect);
}

void EffectSetting::setDefaultSetting()
{
    const Edit::ObjectRef object = settings.target();
    auto* effects = Effect::EffectService::get();
    if (!object || !effects)
        return;
    System::Log::info("Component::EffectSetting::setDefaultSetting", "initialize effect [%s]",
        System::WideToUtf8(effect->name).c_str());
    Edit::UpdateSection section;
    Edit::EditService::get()->beginEdit(section);
    section.refreshAllSettings();
    section.objectChanged = true;
    section.changedObject = object;
    section.openUndoStep();
    for (const auto& e : {effect, companion}) {
        if (!e)
            continue;
        // The old values are recorded before setItemData overwrites them; the other way round,
        // undo would bring back the defaults.
        if (auto* undo = Undo::UndoService::get())
            undo->addEffectUpdate(e);
        e->setItemData(*effects->findEffect(e->name).getDefaultInstance());
        // Follows the new data, since the defaults need not match this object's sections: with
        // three sections in the object, the effect is set to three again.
        Edit::EffectManager::setSectionCount(*e, object->sectionCount());
    }
}

void EffectSetting::saveDefaults(bool reset)
{
    auto* effects = Effect::EffectService::get();
    if (!effects)
        return;
    // Each effect has its own try block, so a failure with the first is shown and the companion is
    // still handled. The items are not changed, and no transaction or undo step is opened.
    for (const auto& e : {effect, companion}) {
        if (!e)
            continue;
        try {
            // Default files are named after the effect; a name that could leave the folder
            // of defaults is refused rather than written or deleted.
            if (!Effect::SafeName::isFileName(e->name))
                throw System::Exception::make(reset ? "Effect::EffectDefine::resetDefaultInstance"
                                                    : "Effect::EffectDefine::saveDefaultInstance",
                    "invalid name.", System::WideToUtf8(e->name).c_str());
            // Looked up inside the try block, so an exception from the lookup ends in the same
            // message box as a refused name or a failed write.
            auto& define = effects->findEffect(e->name);
            if (reset)
                define.resetDefaultInstance(*e);
            else
                define.saveDefaultInstance(*e);
        } catch (const std::exception& error) {
            System::showExceptionBox(error.what());
        }
    }
}

} // namespace Component
