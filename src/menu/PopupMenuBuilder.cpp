/*
 * Fills popups with the effects, aliases, movements, colors and fonts a user can choose from. Most
 * builders fetch a list from a service and pass it to fill, which skips hidden entries, creates
 * the label submenus and sets the radio marks; the replace menus use a flat list of their own. A
 * click runs an edit command or the caller's callback. Several actions keep a pointer or reference
 * to their entry, so the entries must outlive the popup. Without the needed service a builder
 * leaves the popup as it is.
 */
#include "menu/PopupMenuBuilder.h"

#include <vector>

#include "edit/EditCommand.h"
#include "edit/Object.h"
#include "effect/AliasDefine.h"
#include "effect/EffectDefine.h"
#include "effect/EffectService.h"
#include "media/Direct2DService.h"
#include "media/FontDefine.h"
#include "media/FontManager.h"
#include "window/Menu.h"

namespace Menu {

namespace {

// What the fill needs of an entry, for both kinds of entries (fonts keep their menu values
// as plain fields).
bool hidden(const MenuDefineBase& define) { return define.isHidden(); }
bool hidden(const Media::FontDefine& define) { return define.hide != 0; }
std::u16string displayName(const MenuDefineBase& define) { return define.getLabel(); }
std::u16string displayName(const Media::FontDefine& define) { return define.familyName; }

// One item per visible entry, in the given (menu) order, under its label's submenu; marked
// says which entry gets the radio mark, and with it its submenu when that sits directly in
// the popup.
template <class Define, class Marked>
void fill(Edit::MenuTarget& popup, const std::vector<Define*>& entries,
    const std::function<std::function<void()>(Define&)>& action, const Marked& marked)
{
    // Holds pointers to submenus of this one popup, so it lives for a single fill.
    LabelCache cache;
    for (Define* define : entries) {
        // Skipped before the label is looked at, so a label with only hidden entries makes no
        // empty submenu.
        if (hidden(*define))
            continue;
        const std::u16string label = getMenuLabel(*define);
        Edit::MenuTarget& menu = getLabelSubMenu(label, popup, cache);
        const int item = menu.insertItem(Window::menuLiteral(displayName(*define)), action(*define));
        if (!marked(*define))
            continue;
        menu.setRadioCheck(item, true);
        // Only a label of one level marks its submenu: for "A" both the item and the entry A are
        // marked, for "A\B" just the item inside B.
        if (&menu != &popup && label.find(u'\\') == std::u16string::npos)
            menu.setEntryRadioCheck(true);
    }
}

constexpr auto kNothingMarked = [](const auto&) { return false; };

// An effect or effect alias entry put into the object's chain after the anchor; with
// replace the anchor leaves the chain.
void addToObject(Effect::EffectMenuDefine& define, const Edit::ObjectRef& object,
    const std::shared_ptr<Effect::EffectBase>& anchor, bool replace)
{
    // An alias is loaded from its file. Other entries must be an EffectDefine to be set; an entry
    // that is neither does nothing.
    if (define.getType() == Effect::EffectMenuDefine::kEffectAlias) {
        const std::u16string path = static_cast<Effect::AliasDefine&>(define).getFilePath();
        Edit::EditCommand::loadEffectAlias(object, path, anchor, replace);
    } else if (auto* effect = dynamic_cast<const Effect::EffectDefine*>(&define)) {
        Edit::EditCommand::setEffect(object, effect, anchor, replace);
    }
}

// The reference effect's media decides which entries may stand in for it.
bool mediaFits(uint8_t entry, uint8_t reference)
{
    // Equal values fit, and a reference of 0 takes every entry. Reference 3 takes 1, 2 and 3;
    // reference 1 takes 1 and 3, but not 2; reference 4 takes only 4.
    return entry == reference || reference == 0 || ((entry == 1 || entry == 2) && reference == 3)
        || (entry == 3 && reference != 4);
}

// Lists the alternatives to the reference effect straight in the popup, without submenus. An entry
// must be visible, carry the same menu label as the reference's own definition, fit its media and
// pass kept. A reference whose name has no definition leaves the popup unchanged.
void buildReplaceMenu(Edit::MenuTarget& popup, const Edit::ObjectRef& object,
    const std::shared_ptr<Effect::EffectBase>& reference, uint8_t group, bool replace,
    bool (*kept)(Effect::EffectMenuDefine&))
{
    auto* effects = Effect::EffectService::get();
    if (!effects || !object || !reference)
        return;
    const Effect::EffectDefine* own = effects->tryFindEffect(reference->name);
    if (!own)
        return;
    const std::u16string& label = own->getMenuLabel();
    for (Effect::EffectMenuDefine* define : effects->getEffectList(group, 0, 0)) {
        if (define->isHidden() || define->getMenuLabel() != label || !mediaFits(define->getMedia(), reference->media)
            || !kept(*define))
            continue;
        // The anchor is passed on only when replacing; otherwise the command gets a null anchor
        // and replace as false. The object reference and the anchor are captured by value, so the
        // action does not depend on this function's arguments.
        const int item = popup.insertItem(Window::menuLiteral(define->getLabel()),
            [define, object, anchor = replace ? reference : nullptr, replace] {
                addToObject(*define, object, anchor, replace);
            });
        // The reference's own definition is listed too, if it passes the filters, and carries the
        // mark.
        popup.setRadioCheck(item, define == own);
    }
}

} // namespace

std::u16string getMenuLabel(const MenuDefineBase& define) { return Window::menuText(define.getMenuLabel()); }

std::u16string getMenuLabel(const Media::FontDefine& define) { return Window::menuText(define.label); }

// Walks the label level by level and returns the innermost submenu, creating the levels that do
// not exist yet. For "A\B" it looks up "A" under the popup, then "A\B" under A; a later "A\C"
// reuses A. An empty label means the popup itself. The cache must belong to this popup, because
// its pointers are returned without a further check.
Edit::MenuTarget& getLabelSubMenu(const std::u16string& label, Edit::MenuTarget& popup, LabelCache& cache)
{
    if (label.empty())
        return popup;
    Edit::MenuTarget* menu = &popup;
    size_t start = 0;
    for (;;) {
        const size_t end = label.find(u'\\', start);
        // The key is the whole path so far, which keeps "A\X" and "B\X" apart. On the last level
        // end is npos and substr takes the full label.
        const std::u16string path = label.substr(0, end);
        auto [it, added] = cache.try_emplace(path, nullptr);
        // The title is only the current level's part; on the last level the oversized length is
        // cut at the end of the text.
        if (added)
            it->second = &menu->insertSubMenu(Window::menuLiteral(label.substr(start, end - start)));
        menu = it->second;
        if (end == std::u16string::npos)
            return *menu;
        start = end + 1;
    }
}

void buildEffectMenu(Edit::MenuTarget& popup, const Edit::ObjectRef& object, uint8_t group, uint8_t media,
    const std::shared_ptr<Effect::EffectBase>& anchor)
{
    auto* effects = Effect::EffectService::get();
    if (!effects || !object)
        return;
    const auto& chain = object->effects;
    // Taken from the first effect and used to narrow the list; an empty chain gives 0.
    const uint8_t kind = chain.empty() ? 0 : chain.front()->objectKind;
    // The switch menus mark what the object has now: its input (group 1) or, after an
    // input, its output (group 2).
    const Effect::EffectBase* current = nullptr;
    // A chain that does not start with an input has nothing to mark, and the output is looked for
    // only in second place.
    if (!chain.empty() && chain.front()->type == Effect::EffectBase::kInput) {
        if (group == Effect::EffectBase::kInput)
            current = chain.front().get();
        else if (group == Effect::EffectBase::kOutput && chain.size() > 1)
            current = chain[1].get();
    }
    // The chosen entry is added with replace off, so the anchor stays in the chain. The raw
    // current pointer is enough for the marks, because fill evaluates them before this function
    // returns.
    fill<Effect::EffectMenuDefine>(popup, effects->getEffectList(group, media, kind),
        [object, anchor](Effect::EffectMenuDefine& define) -> std::function<void()> {
            return [&define, object, anchor] { addToObject(define, object, anchor, false); };
        },
        [current](const Effect::EffectMenuDefine& define) { return current && define.isDefineOf(*current); });
}

void buildObjectMenu(Edit::MenuTarget& popup, int32_t layer, int32_t frame, uint8_t group)
{
    auto* effects = Effect::EffectService::get();
    if (!effects)
        return;
    fill<Effect::EffectMenuDefine>(popup, effects->getEffectList(group, 0, 0),
        [layer, frame](Effect::EffectMenuDefine& define) -> std::function<void()> {
            // Both kinds of alias: an effect alias makes an object of its effects.
            if (define.getType() == Effect::EffectMenuDefine::kObjectAlias
                || define.getType() == Effect::EffectMenuDefine::kEffectAlias) {
                // The path is copied while the menu is built, so the click no longer needs the
                // entry; the name below is copied in the same way.
                const std::u16string path = static_cast<Effect::AliasDefine&>(define).getFilePath();
                return [path, layer, frame] { Edit::EditCommand::loadObjectAlias(path, layer, frame); };
            }
            return [name = define.getName(), layer, frame] { Edit::EditCommand::createObject(name, layer, frame); };
        },
        kNothingMarked);
}

void buildReplaceFilterMenu(Edit::MenuTarget& popup, const Edit::ObjectRef& object,
    const std::shared_ptr<Effect::EffectBase>& reference)
{
    // The only replace menu that passes the reference as anchor with replace on, so the chosen
    // filter takes its place in the chain.
    buildReplaceMenu(popup, object, reference, Effect::EffectService::kFilterMenu, true,
        [](Effect::EffectMenuDefine&) { return true; });
}

void buildReplaceInputMenu(Edit::MenuTarget& popup, const Edit::ObjectRef& object,
    const std::shared_ptr<Effect::EffectBase>& reference)
{
    // Here the reference serves only to choose and mark the entries; the command receives no
    // anchor.
    buildReplaceMenu(popup, object, reference, Effect::EffectBase::kInput, false,
        [](Effect::EffectMenuDefine&) { return true; });
}

void buildReplaceControlMenu(Edit::MenuTarget& popup, const Edit::ObjectRef& object,
    const std::shared_ptr<Effect::EffectBase>& reference)
{
    // Narrows the control group further to object kinds 3 and 5, and like the input menu passes no
    // anchor.
    buildReplaceMenu(popup, object, reference, Effect::EffectBase::kControl, false,
        [](Effect::EffectMenuDefine& define) { return define.getObjectKind() == 3 || define.getObjectKind() == 5; });
}

void buildMovementMenu(Edit::MenuTarget& popup, const Effect::MovementBase* current,
    Effect::EffectItemNumber::MovementListCallback offered, std::function<void(Effect::MovementDefine&)> chosen)
{
    auto* effects = Effect::EffectService::get();
    if (!effects)
        return;
    // The mark compares the address of the movement, not its name, so a null current marks
    // nothing.
    fill<Effect::MovementDefine>(popup, effects->getMovementList(offered),
        [chosen](Effect::MovementDefine& define) -> std::function<void()> {
            return [chosen, &define] { chosen(define); };
        },
        [current](const Effect::MovementDefine& define) { return &define.getMovement() == current; });
}

void buildPresetColorMenu(Edit::MenuTarget& popup, std::function<void(Effect::PresetColorDefine&)> chosen)
{
    auto* effects = Effect::EffectService::get();
    if (!effects)
        return;
    // Each action gets its own copy of chosen and hands it the picked color entry; no item is
    // marked.
    fill<Effect::PresetColorDefine>(popup, effects->palettes().getPresetColorList(),
        [chosen](Effect::PresetColorDefine& define) -> std::function<void()> {
            return [chosen, &define] { chosen(define); };
        },
        kNothingMarked);
}

void buildFontMenu(Edit::MenuTarget& popup, std::u16string_view currentFontName,
    std::function<void(Media::FontDefine&)> chosen)
{
    auto* graphics = Media::Direct2DService::get();
    if (!graphics)
        return;
    // Fonts go through the same fill by way of the FontDefine overloads. The view of the current
    // name is read only while the marks are set and is not kept in an action, so its text need not
    // outlive this call.
    fill<Media::FontDefine>(popup, graphics->fontManager().getFontList(),
        [chosen](Media::FontDefine& define) -> std::function<void()> {
            return [chosen, &define] { chosen(define); };
        },
        [currentFontName](const Media::FontDefine& define) { return define.familyName == currentFontName; });
}

} // namespace Menu
