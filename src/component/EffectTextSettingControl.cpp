/*
 * A text editor tied to one text item, with menus and keys for the control tags inside the text.
 * Changes, typed or made by code, end in applyText(), which writes them to the item in an edit
 * transaction with an undo step; the refresh that follows comes back through reloadText(). Menu
 * commands find the tag field at the caret, select it and later replace that selection, so the
 * selection is what links opening a menu to the choice made in it. Without a target the editor is
 * disabled, and the commands do nothing.
 */
#include "component/EffectTextSettingControl.h"

#include "component/EffectTextSettingMenus.h"
#include "component/SettingRows.h"
#include "dialog/MessageBox.h"
#include "edit/EditService.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemText.h"
#include "platform/ui/InputMessage.h"
#include "platform/ui/KeyMap.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/StyleMetrics.h"
#include "undo/UndoService.h"
#include "window/Menu.h"
#include "window/ShortcutService.h"
#include "window/ToolTips.h"

namespace Component {

namespace VK = Platform::VirtualKey;

namespace {

// The default keys of the undo and redo commands: whatever key the user gave them does the
// same here.
constexpr int32_t kUndoCode = Window::Shortcut::kCtrl | 'Z';
constexpr int32_t kRedoCode = Window::Shortcut::kCtrl | Window::Shortcut::kShift | 'Z';

// What Ctrl+Space offers at the caret.
enum class Completion { kWord, kColour, kFontName, kFontSize };

// Fields count from 0. A caret at the end of the text or just before a "<" is outside any tag and
// gets the phrases. Note that kFontSize stands for field 1 of an s tag, where buildFontMenu()
// offers font names, not sizes.
Completion completionAt(std::u16string_view text, int32_t caret)
{
    if (caret >= int32_t(text.size()) || text[size_t(caret)] == u'<')
        return Completion::kWord;
    const TagSpan tag = findTag(text, caret);
    if (!tag.found())
        return Completion::kWord;
    const int32_t field = fieldAt(text, tag, caret).index;
    switch (tag.kind(text)) {
    case u'#': return field <= 1 ? Completion::kColour : Completion::kWord;
    case u'@': return field == 0 ? Completion::kFontName : Completion::kWord;
    case u's': return field == 1 ? Completion::kFontSize : Completion::kWord;
    default: return Completion::kWord;
    }
}

// A phrase shown on one line of a menu.
std::u16string menuLine(std::u16string text)
{
    // buildWordMenu() puts a tab between name and phrase, so a tab inside either would split the
    // entry in the wrong place, and a line break would not fit on one line.
    for (char16_t& c : text)
        if (c == u'\n' || c == u'\t')
            c = u' ';
    return Window::menuLiteral(text);
}

} // namespace

// Starts with no size and disabled: the pane sets the anchors, and holdTarget() enables it.
EffectTextSettingControl::EffectTextSettingControl(Window::ControlContainer& parent)
    : EditControl(parent, 0, 0, 0, 0), edit(Edit::EditService::get())
{
    // Variation selectors would change glyphs the text effect cannot show.
    inputFilter = QRegularExpression(QStringLiteral("[^\\x{FE00}-\\x{FE0F}]"));
    contextMenuEnabled = true;
    acceptsFileDrop = true;
    enabled = false;
    keyFilter = [this](EditControl&, uint32_t key) { return filterKey(key); };
    onChange = [this](EditControl&) { applyText(); };
}

EffectTextSettingControl::~EffectTextSettingControl() = default;

Effect::EffectItemText* EffectTextSettingControl::textItem() const
{
    // The cast relies on the pane handing over only items that findTextItem() has already checked
    // for this class. Null stays null.
    return static_cast<Effect::EffectItemText*>(held.item);
}

// False means the target was already held and nothing was touched, the caret included.
bool EffectTextSettingControl::holdTarget(ItemTarget target)
{
    if (target == held)
        return false;
    held = std::move(target);
    text = textItem() ? textItem()->text : std::u16string();
    // Offsets into the old text may lie beyond the end of the new one.
    caret = anchor = selStart = selEnd = 0;
    scrollX = scrollY = 0;
    updateTextLayout();
    updateScroll();
    enabled = true;
    draw();
    return true;
}

// Returns whether there was anything to release, so callers can skip their own redraw.
bool EffectTextSettingControl::releaseTarget()
{
    if (!held.item)
        return false;
    // Emptied before the focus is given up: a change reported on the way out then finds no item in
    // applyText() and is not written.
    held = {};
    if (focused)
        setFocus(false);
    text.clear();
    // An unfinished input method composition must not carry over to the next target.
    preedit.clear();
    caret = anchor = selStart = selEnd = 0;
    updateTextLayout();
    updateScroll();
    enabled = false;
    draw();
    return true;
}

void EffectTextSettingControl::reloadText()
{
    const Effect::EffectItemText* item = textItem();
    if (!item)
        return;
    // The editor's own change comes back here too: the layout already shows it.
    if (item->text != text) {
        text = item->text;
        updateTextLayout();
        updateScroll();
    }
    draw();
}

// Equal text ends here, so an edit that is reported twice, or one that changes nothing, opens no
// empty undo step.
void EffectTextSettingControl::applyText()
{
    Effect::EffectItemText* item = textItem();
    if (!item || !edit || item->text == text)
        return;
    // The refresh at the end may release the target; the step keeps what it needs.
    const ItemTarget t = held;
    Edit::UpdateSection section;
    edit->beginEdit(section);
    section.refreshTimeSetting = true;
    section.objectChanged = true;
    section.changedObject = t.object;
    section.openUndoStep();
    // Recorded before the item is changed, so the step holds the old text.
    if (auto* undo = edit->getUndoService())
        undo->addEffectUpdate(t.effect);
    item->text = text;
    Effect::EffectBase::notifyItemChanged(section, t.object.get(), t.effect, *item);
    // The transaction is ended explicitly inside this call, for the row of this item, instead of
    // when the section goes out of scope. The item must already hold the new text.
    SettingRows::show({item}, [&] { edit->endEdit(section); });
}

// Finishes an edit made by code. The layout is renewed first, because scrolling and the input
// method position follow from it; the text goes to the item last.
void EffectTextSettingControl::commitEdit()
{
    updateTextLayout();
    restartCaret();
    updateScroll();
    updateImePosition();
    draw();
    hideMouse();
    applyText();
}

// Expects start not to exceed end. The caret takes one end and the anchor the other, so extending
// the selection later moves the caret's end.
void EffectTextSettingControl::setSelection(int32_t start, int32_t end, bool caretAtEnd)
{
    selStart = start;
    selEnd = end;
    caret = caretAtEnd ? end : start;
    anchor = caretAtEnd ? start : end;
}

// Puts phrase before the selection and after behind it, keeping the selected text: "abc" with "b"
// selected, "[" and "]" gives "a[b]c". Without a selection, after is not used.
void EffectTextSettingControl::insertPhrase(const std::u16string& phrase, const std::u16string& after)
{
    int32_t p = caret;
    if (hasSelection()) {
        const int32_t s = selStart, e = selEnd;
        // Cleared so that the insertions work at the caret alone and leave the selected text in
        // place.
        selStart = selEnd = 0;
        if (!after.empty()) {
            // The far end comes first, since inserting there does not shift the start offset used
            // next.
            caret = e;
            EditControl::insertText(after);
        }
        p = s;
        caret = s;
    }
    EditControl::insertText(phrase);
    // Measured from the caret, as the input filter may drop characters from the phrase.
    const int32_t inserted = caret - p;
    // A tag that went in whole gets its contents selected, ready to be overtyped: "<s40>" at 10
    // selects 12 to 14, the "40". The caret goes to the front, inside the first field. Anything
    // else is selected entirely.
    if (isWholeTag(phrase) && inserted == int32_t(phrase.size()))
        setSelection(p + 2, p + inserted - 1, false);
    else
        setSelection(p, p + inserted, true);
    commitEdit();
}

void EffectTextSettingControl::replaceSelection(const std::u16string& replacement)
{
    // The selection made when the menu opened may be gone by the time of the choice; then nothing
    // is inserted.
    if (!hasSelection())
        return;
    deleteSelection();
    insertPhrase(replacement, u"");
}

bool EffectTextSettingControl::nudge(char16_t kind, const std::vector<int32_t>& deltas)
{
    // Noted beforehand, because the selection's offsets may change along with the numbers.
    const bool caretAtEnd = caret >= selEnd;
    // Works on a copy, so a failed attempt leaves text and selection as they were.
    TextSelection s{text, selStart, selEnd};
    if (!nudgeSelection(s, kind, deltas))
        return false;
    text = std::move(s.text);
    setSelection(s.selStart, s.selEnd, caretAtEnd);
    commitEdit();
    return true;
}

// Returning true takes the key away from the editor's normal handling.
bool EffectTextSettingControl::filterKey(uint32_t key)
{
    if (!hasTarget())
        return false;
    if (Platform::isKeyDown(VK::kControl)) {
        switch (key) {
        case VK::kSpace:
            // The key is taken, so the blank the desktop sends with it is dropped too.
            openCompletionMenu();
            return true;
        // Taken whether or not there was something to change, so Ctrl with an arrow never moves
        // the caret here. The deltas are horizontal, then vertical.
        case VK::kLeft: nudge(u'p', {-1, 0}); return true;
        case VK::kUp: nudge(u'p', {0, -1}); return true;
        case VK::kRight: nudge(u'p', {1, 0}); return true;
        case VK::kDown: nudge(u'p', {0, 1}); return true;
        case VK::kAdd: nudge(u's', {1}); return true;
        case VK::kSubtract: nudge(u's', {-1}); return true;
        default: break;
        }
    }
    auto* shortcuts = Window::ShortcutService::get();
    auto* undo = edit ? edit->getUndoService() : nullptr;
    if (!shortcuts || !undo)
        return false;
    const int32_t code = shortcuts->findByKeyState(key);
    if (code == kUndoCode) {
        // The held item is passed along, so the request concerns this text. The key is taken
        // whatever comes of it.
        undo->undoText(held.item);
        return true;
    }
    if (code == kRedoCode) {
        undo->redoText(held.item);
        return true;
    }
    return false;
}

// A requiredIndex of -1 accepts any field up to maxIndex: the colour menu passes 1 and -1 and
// takes fields 0 and 1, while the s tag passes 1 and 1 and takes field 1 alone. On refusal the
// selection is untouched.
bool EffectTextSettingControl::selectFieldForMenu(char16_t kind, int32_t maxIndex, int32_t requiredIndex)
{
    const TagSpan tag = findTag(text, caret);
    if (!tag.found() || tag.kind(text) != kind)
        return false;
    const TagField f = fieldAt(text, tag, caret);
    if (f.index > maxIndex || (requiredIndex >= 0 && f.index != requiredIndex))
        return false;
    // The whole field is selected, so the choice replaces all of it and not just the part after
    // the caret.
    setSelection(f.start, f.end, true);
    updateScroll();
    draw();
    hideMouse();
    return true;
}

// Building the menu already changes the selection; null means the caret is not in a colour field.
std::shared_ptr<Window::PopupMenu> EffectTextSettingControl::buildColourMenu()
{
    if (!selectFieldForMenu(u'#', 1, -1))
        return nullptr;
    return presetColourMenu([this](float r, float g, float b) { replaceSelection(colourHex(r, g, b)); });
}

std::shared_ptr<Window::PopupMenu> EffectTextSettingControl::buildFontMenu(int32_t requiredField)
{
    // The field number also picks the tag: 0 means the @ tag, anything else the s tag.
    if (!selectFieldForMenu(requiredField == 0 ? u'@' : u's', requiredField, requiredField))
        return nullptr;
    return fontMenu(Setting::defaultFamily, [this](const std::u16string& name) { replaceSelection(name); });
}

std::shared_ptr<Window::PopupMenu> EffectTextSettingControl::buildCompletionMenu()
{
    switch (completionAt(text, caret)) {
    case Completion::kColour: return buildColourMenu();
    case Completion::kFontName: return buildFontMenu(0);
    case Completion::kFontSize: return buildFontMenu(1);
    case Completion::kWord: break;
    }
    return buildWordMenu();
}

void EffectTextSettingControl::openCompletionMenu()
{
    if (auto menu = buildCompletionMenu())
        menu->show();
}

const std::vector<WordEntry>& EffectTextSettingControl::wordList()
{
    // Read at the first use and kept: a changed file counts when the pane is built again.
    if (!wordsLoaded) {
        words = loadWordList();
        wordsLoaded = true;
    }
    return words;
}

std::shared_ptr<Window::PopupMenu> EffectTextSettingControl::buildWordMenu()
{
    auto menu = std::make_shared<Window::PopupMenu>();
    // Each action keeps its own copy of the entry, and asks for the target again since it may have
    // been released while the menu was open.
    for (const WordEntry& w : wordList())
        menu->insertItem(menuLine(w.name) + u"\t" + menuLine(w.text), [this, w] {
            if (hasTarget())
                insertPhrase(w.text, w.after);
        });
    return menu;
}

void EffectTextSettingControl::buildContextMenu(std::vector<Platform::PopupEntry>& menu)
{
    EditControl::buildContextMenu(menu);
    if (!hasTarget())
        return;
    // Ctrl+Space is often the input method's own key: the same menus from here.
    const Completion at = completionAt(text, caret);
    auto entry = [](const char16_t* label, bool enabled, std::function<void()> action) {
        Platform::PopupEntry e;
        e.text = Window::menuText(label);
        e.enabled = enabled;
        e.action = std::move(action);
        return e;
    };
    // The builders check the caret again when the entry is chosen, and may return null if it has
    // moved.
    auto show = [](const std::shared_ptr<Window::PopupMenu>& popup) {
        if (popup)
            popup->show();
    };
    menu.push_back(Platform::PopupEntry::line());
    // The submenus are built on choosing, not here, because building one selects a field and
    // merely opening the context menu should not.
    menu.push_back(entry(u"定型文", true, [this, show] { show(buildWordMenu()); }));
    menu.push_back(entry(u"色", at == Completion::kColour, [this, show] { show(buildColourMenu()); }));
    menu.push_back(entry(u"フォント", at == Completion::kFontName || at == Completion::kFontSize,
        [this, at, show] { show(buildFontMenu(at == Completion::kFontName ? 0 : 1)); }));
}

bool EffectTextSettingControl::onFileDragOver(int32_t, int32_t, Window::FileDropRecord& record)
{
    // Only the first file is looked at. The test has to match the one in onFileDrop(), or a file
    // shown as accepted would be refused.
    if (!hasTarget() || record.files.empty() || System::FileName::getExtension(record.files.front()) != u"txt")
        return false;
    Window::ToolTips::showDropHint(u"テキストを追加");
    record.accepted = true;
    return true;
}

bool EffectTextSettingControl::onFileDrop(int32_t, int32_t, Window::FileDropRecord& record)
{
    if (!hasTarget() || record.files.empty() || System::FileName::getExtension(record.files.front()) != u"txt")
        return false;
    std::u16string dropped;
    if (!readDroppedText(record.files.front(), dropped)) {
        Dialog::postErrorText(u"ファイルの読み込みに失敗しました");
        // Counts as handled, since the user has been told of the failure.
        return true;
    }
    // Dropped text is added at the caret and does not replace a selection. The anchor follows the
    // caret below, so that no selection is left reaching back to its old place.
    selStart = selEnd = 0;
    EditControl::insertText(dropped);
    anchor = caret;
    commitEdit();
    return true;
}

} // namespace Component
