/*
 * Carries text between an editor and an effect item in both directions. Typing calls edited(),
 * which compares the editor with the item and hands a difference to writeOwn. Changes made
 * elsewhere come back through reload() in the one-line row and through follow(), run at every
 * paint, in the multi-line row. Each path first tests for equal texts, so bringing one side up to
 * date does not bounce back as another edit. The multi-line row also takes the undo and redo keys
 * before its editor sees them.
 */
#include "component/EffectItemStringControl.h"

#include "component/EffectSetting.h"
#include "system/StyleMetrics.h"
#include "undo/UndoService.h"
#include "window/Menu.h"
#include "window/ShortcutService.h"
#include "window/ToolTips.h"

namespace Component {

EffectItemStringControl::EffectItemStringControl(EffectSetting& block,
    const std::shared_ptr<Effect::EffectBase>* effect, Effect::EffectItem& bound)
    : EffectItemControl(block, effect, bound, rowHeight())
{
    label = std::make_unique<Control::TextControl>(*content, 0, 0, labelWidth, 0, bound.getDisplayName(),
        Control::TextControl::kLeftEllipsis);
    field = std::make_unique<Control::EditControl>(*children, 0, 0, 0, 0);
    // The pattern describes what may be typed: any character but carriage return and line feed,
    // which keeps the text on one line.
    field->inputFilter = QRegularExpression("[^\\r\\n]");
    field->onChange = [this](Control::EditControl&) { edited(); };
    block.joinFocusGroup(*field);
    reload();
}

EffectItemStringControl::~EffectItemStringControl()
{
    field.reset();
    label.reset();
}

void EffectItemStringControl::layout()
{
    field->setAnchors(margin + labelWidth + margin, 0, -margin, -2);
    EffectItemBaseControl::layout();
}

void EffectItemStringControl::reload()
{
    // Only a different text is taken, so the caret stays where the user typed.
    if (!item || field->text == item->text)
        return;
    field->setText(item->text);
    // The position counts UTF-16 units, so a character outside the basic plane moves the end by
    // two.
    field->setCaret(int32_t(field->text.size()));
}

void EffectItemStringControl::edited()
{
    // A key that changed nothing (a refused line break) makes no undo step.
    if (!item || field->text == item->text)
        return;
    std::u16string text = field->text;
    // The lambda holds the local text by reference and moves out of it, so it must run before
    // edited() returns. The field's own text was copied and stays as shown.
    writeOwn([this, &text] { item->text = std::move(text); }, false);
}

std::function<void(EffectItemTextControl&)> EffectItemTextControl::openTextWindow;

// Extends the standard edit menu with an entry that leads back to the row. The row owns its
// editor, so the reference lasts as long as the editor does.
class EffectItemTextControl::Editor : public Control::EditControl {
public:
    Editor(Window::ControlContainer& parent, EffectItemTextControl& row) : EditControl(parent, 0, 0, 0, 0), row(row)
    {
        contextMenuEnabled = true;
    }
    void buildContextMenu(std::vector<Platform::PopupEntry>& menu) override
    {
        EditControl::buildContextMenu(menu);
        if (!openTextWindow)
            return;
        menu.push_back(Platform::PopupEntry::line());
        Platform::PopupEntry e;
        e.text = Window::menuText(u"テキスト編集");
        e.action = [&row = row] {
            // A copy is tested and called, so the callable stays alive even if openTextWindow is
            // rebound while it runs.
            if (auto open = openTextWindow)
                open(row);
        };
        menu.push_back(std::move(e));
    }

    EffectItemTextControl& row;
};

EffectItemTextControl::EffectItemTextControl(EffectSetting& block,
    const std::shared_ptr<Effect::EffectBase>* effect, Effect::EffectItem& bound)
    : EffectItemControl(block, effect, bound, rowHeight() * 4)
{
    field = std::make_unique<Editor>(*children, *this);
    // Refuses the Unicode variation selectors U+FE00 to U+FE0F; line breaks are allowed here,
    // unlike in the one-line row.
    field->inputFilter = QRegularExpression("[^\\x{FE00}-\\x{FE0F}]");
    field->onChange = [this](Control::EditControl&) { edited(); };
    field->keyFilter = [this](Control::EditControl&, uint32_t key) { return filterKey(key); };
    // This row has no label, so the item's name appears as a tooltip instead.
    field->onHover = [this](Control::EditControl&) {
        if (item)
            Window::ToolTips::showAtCursor(item->getDisplayName(), -1);
    };
    scroll = std::make_unique<Control::EditScrollBarControl>(*children, 0, 0, 0, 0, *field);
    if (item)
        field->setText(item->text);
}

Control::EditControl& EffectItemTextControl::editor() { return *field; }

EffectItemTextControl::~EffectItemTextControl()
{
    // The scroll bar was built on *field, so it has to go first.
    scroll.reset();
    field.reset();
}

void EffectItemTextControl::layout()
{
    // A size of zero or less falls back to 20, so the bar keeps a width. Both calls below use
    // -margin - s, which makes the field end where the bar begins.
    const int32_t s = Setting::scrollBarSize > 0 ? Setting::scrollBarSize : 20;
    field->setAnchors(margin, 0, -margin - s, -2);
    scroll->setAnchors(-margin - s, 0, s, -2);
    EffectItemBaseControl::layout();
}

void EffectItemTextControl::follow()
{
    // Contents, not lengths: an edit elsewhere that keeps the length must still show, or
    // the next key typed here would write the old text over it.
    if (item && field->text != item->text) {
        field->setText(item->text);
        scroll->updateRange();
    }
}

void EffectItemTextControl::draw()
{
    follow();
    EffectItemBaseControl::draw();
}

void EffectItemTextControl::edited()
{
    if (!item || field->text == item->text)
        return;
    std::u16string text = field->text;
    writeOwn([this, &text] { item->text = std::move(text); }, true,
        [](Edit::UpdateSection& section) { section.refreshTextSetting = true; });
}

bool EffectItemTextControl::filterKey(uint32_t key)
{
    auto* shortcuts = Window::ShortcutService::get();
    auto* undo = Undo::UndoService::get();
    if (!shortcuts || !undo || !item)
        return false;
    const int32_t command = shortcuts->findByKeyState(key);
    // These are compared with the command found for the pressed key, not with the key itself, so
    // an undo command moved to another key still matches.
    constexpr int32_t kUndo = Window::Shortcut::kCtrl | 'Z';
    constexpr int32_t kRedo = Window::Shortcut::kCtrl | Window::Shortcut::kShift | 'Z';
    if (command != kUndo && command != kRedo)
        return false;
    // Taken whether or not the newest step was this item's typing: the editor's own undo
    // would otherwise act behind the program's history.
    const bool changed = command == kUndo ? undo->undoText(item) : undo->redoText(item);
    // Not left to the next paint: a key typed before it would find the old text differing from the
    // item and write it back over the undo.
    if (changed)
        follow();
    return true;
}

} // namespace Component
