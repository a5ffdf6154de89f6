/*
 * Implements the rows that offer choices: editable combo boxes, which keep the typed text, and a
 * drop-down list, which keeps an index. The name and folder-name rows let the base submit store
 * the text and then check what was stored; a failed check shows its reason through refuse and
 * returns false. The list translates its choices only for showing and comparing, so the selected
 * index means the same in every language.
 */
#include "dialog/DialogItemComboBox.h"

#include "system/Exception.h"

namespace Dialog {
namespace {

using Platform::DialogControlKind;

bool controlCharacter(char16_t c) { return c < 0x20 || c == 0x7f; }

// Control characters count as a hit whatever the set holds, so both name checks reject them
// without listing them.
bool anyOf(const std::u16string& text, std::u16string_view set)
{
    for (char16_t c : text)
        if (controlCharacter(c) || set.find(c) != std::u16string_view::npos)
            return true;
    return false;
}

} // namespace

void DialogItemComboBox::create(Platform::DialogHost& dialog, int x, int y, int w, int h)
{
    control = dialog.createControl(DialogControlKind::ComboBox, text, 0, x, y, w, h);
    // The choices are the user's own words (labels, folders): never translated.
    for (const auto& choice : choices)
        control->addChoice(choice);
}

bool DialogItemComboBox::submit()
{
    // Without a control the row's own text is checked. A refused empty value returns before the
    // assignment, so the earlier text stays.
    const std::u16string typed = control ? control->text() : text;
    if (typed.empty() && required) {
        refuse(control, u"必須項目です");
        return false;
    }
    text = typed;
    return true;
}

void DialogItemComboBox::update()
{
    if (!control)
        return;
    if (refresh) {
        // The callback edits the row's own vector in place, and the control's list is then rebuilt
        // from it. The text is set last, so the field ends up showing it whatever the new choices
        // are.
        refresh(choices);
        control->clearChoices();
        for (const auto& choice : choices)
            control->addChoice(choice);
    }
    control->setText(text);
}

bool DialogItemNameComboBox::checkName(Platform::DialogControl* control, const std::u16string& text)
{
    if (!anyOf(text, u"\\/:*?\"'<>|%=,."))
        return true;
    refuse(control, u"使用できない文字が含まれています", u"  \\ / :*? \"'<>|%=,.");
    return false;
}

// The base submit must run first because it fills text; a name refused by checkName has therefore
// already replaced the old one.
bool DialogItemNameComboBox::submit() { return DialogItemComboBox::submit() && checkName(control, text); }

bool DialogItemNameFolderComboBox::checkFolderName(Platform::DialogControl* control, const std::u16string& text)
{
    if (text.empty())
        return true;
    // "a\b" passes, while "\a", "a\" and "a\\b" are refused for their format. This test comes
    // before the character test, whose set leaves the backslash out as the separator.
    if (text.front() == u'\\' || text.back() == u'\\' || text.find(u"\\\\") != std::u16string::npos) {
        refuse(control, u"フォーマットが正しくありません");
        return false;
    }
    if (!anyOf(text, u"/:*?\"'<>|%=,."))
        return true;
    refuse(control, u"使用できない文字が含まれています", u"  / :*? \"'<>|%=,.");
    return false;
}

bool DialogItemNameFolderComboBox::submit()
{
    return DialogItemComboBox::submit() && checkFolderName(control, text);
}

void DialogItemListBox::create(Platform::DialogHost& dialog, int x, int y, int w, int h)
{
    control = dialog.createControl(DialogControlKind::ComboBox, u"", 0, x, y, w, h, {.dropDownList = true});
    for (const auto& choice : choices)
        control->addChoice(dialogText(choice));
    // Set after the choices are added, since the index refers to them.
    control->setCurrentIndex(selected);
}

bool DialogItemListBox::submit()
{
    // A negative index means that nothing is chosen; the earlier selection is then kept.
    if (control && control->currentIndex() >= 0)
        selected = control->currentIndex();
    return true;
}

void DialogItemListBox::update() { throw System::Exception::make("Dialog::DialogItem::update", "not implement."); }

std::u16string DialogItemListBox::shownValue() const
{
    const int index = control ? control->currentIndex() : selected;
    return index >= 0 && index < int(choices.size()) ? dialogText(choices[size_t(index)]) : std::u16string();
}

// The loop does not stop at a match, so among equal choices the last one is set, whereas select
// takes the first. An answer that matches nothing leaves the control as it is.
void DialogItemListBox::answer(const std::u16string& text)
{
    if (!control)
        return;
    // The answer names the choice as written (or as shown in the active language).
    for (size_t i = 0; i < choices.size(); ++i)
        if (choices[i] == text || dialogText(choices[i]) == text)
            control->setCurrentIndex(int(i));
}

void DialogItemListBox::select(const std::u16string& choice)
{
    for (size_t i = 0; i < choices.size(); ++i)
        if (choices[i] == choice) {
            selected = int(i);
            return;
        }
}

} // namespace Dialog
