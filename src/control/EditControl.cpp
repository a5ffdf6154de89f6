/*
 * A text field that keeps a UTF-16 string, a caret and a selection, and draws them from a layout
 * of that string. Keys, characters and input method text change the string or the caret and then
 * pass through a shared ending: afterEdit for changes, which calls onChange, and afterMove for
 * caret moves. Code that changes the text must call updateTextLayout before it asks for caret
 * boxes or hits, since those come from the layout. Drawing, hit tests and the input method
 * position all count with the same scroll offsets and an inset of 4 pixels.
 */
#include "control/EditControl.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "control/ControlDraw.h"
#include "platform/ui/InputMessage.h"
#include "platform/ui/KeyMap.h"
#include "platform/ui/TopWindow.h"
#include "system/Clipboard.h"
#include "system/SettingService.h"
#include "window/Menu.h"
#include "window/StyleBrushTable.h"
#include "window/WindowMouseService.h"

namespace Control {

using Window::StyleBrushTable;
namespace VK = Platform::VirtualKey;

namespace {

// A character beyond the first plane is a high unit followed by a low one, as U+1F600 is D83D
// DE00. Caret moves and deletions use these tests so as not to split such a pair.
bool isHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

bool isDelimiter(char16_t c)
{
    // These end a word for selectWord. The full stop is not among them, so a double click on 12.5
    // takes the whole number.
    static constexpr std::u16string_view kDelimiters = u" ,(){}[]=+-/*<>#|\"\n\t";
    return kDelimiters.find(c) != std::u16string_view::npos;
}

QString toQString(const std::u16string& s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

std::u16string fromQString(const QString& s)
{
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
}

bool keyDown(uint32_t key) { return Platform::isKeyDown(key); }

} // namespace

// Both a CR LF pair and a lone CR become one line feed, since the line functions look for line
// feeds alone. The length can shrink, so positions in the input do not hold for the result.
std::u16string singleLineBreaks(std::u16string_view in)
{
    std::u16string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != u'\r') {
            out += in[i];
            continue;
        }
        out += u'\n';
        if (i + 1 < in.size() && in[i + 1] == u'\n')
            ++i;
    }
    return out;
}

EditFocusGroup::~EditFocusGroup()
{
    // Leaving empties the group: the others no longer hand the focus round.
    if (focusGroup)
        focusGroup->clear();
}

// The list holds raw pointers in the order of joining, which is also the order in which Tab walks
// them.
void EditFocusGroup::join(std::shared_ptr<Members> group)
{
    focusGroup = std::move(group);
    if (focusGroup)
        focusGroup->push_back(this);
}

EditControl::EditControl(Window::ControlContainer& parent, int32_t x, int32_t y, int32_t w, int32_t h)
    : WindowControlRenderTarget(parent, x, y, w, h)
{
    initialize();
}

EditControl::EditControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t w, int32_t h)
    : WindowControlRenderTarget(parent, x, y, w, h)
{
    initialize();
}

// The order counts: the layout needs the format, and updateScroll needs the caret box and text
// size that updateTextLayout provides.
void EditControl::initialize()
{
    format = &styleFont(Resource::ResourceService::kFontEditControl);
    background = &brush(StyleBrushTable::kBackground);
    updateTextLayout();
    updateScroll();
}

EditControl::~EditControl()
{
    // The blink callback holds this, so the timer has to stop before the field goes.
    caretTimer.clear();
    if (focused && window)
        window->setInputMethodState({});
}

// With the filter [0-9]+ the text "a12b3" comes out as "123". This serves pasted and committed
// text; a typed character is tested on its own in onChar.
std::u16string EditControl::filtered(const std::u16string& in) const
{
    if (!inputFilter)
        return in;
    // Every part that matches, nothing between the matches.
    std::u16string out;
    auto it = inputFilter->globalMatch(toQString(in));
    while (it.hasNext())
        out += fromQString(it.next().captured(0));
    return out;
}

// Brings the caret, selection and layout back in step with the text after a change. The caret is
// pulled inside the text, but a selection that reaches past the end is dropped whole, not
// shortened.
void EditControl::updateTextLayout()
{
    if (text.find(u'\r') != std::u16string::npos)
        text = singleLineBreaks(text);
    const int32_t length = static_cast<int32_t>(text.size());
    caret = std::clamp(caret, 0, length);
    if (hasSelection() && selEnd > length) {
        anchor = caret;
        selStart = selEnd = 0;
    }
    layout.reset(*format, text);
    textWidth = static_cast<int32_t>(std::ceil(layout.width()));
    textHeight = static_cast<int32_t>(std::ceil(layout.height()));
}

// Four pixels on either side are inset, as in draw, and a tiny field counts as 0, not as a
// negative size.
int32_t EditControl::viewWidth() const { return std::max(visibleRect.width - 8, 0); }
int32_t EditControl::viewHeight() const { return std::max(visibleRect.height - 8, 0); }

// The distance kept between the caret and the edges of the view. A quarter of the visible size
// caps it in small fields: at a line height of 20, a field of 100 by 24 gets 25 sideways and 6 up
// and down.
void EditControl::margins(int32_t& mx, int32_t& my) const
{
    const int32_t lh = static_cast<int32_t>(std::ceil(format->getHeight()));
    mx = std::min(visibleRect.width / 4, 2 * lh);
    my = std::min(visibleRect.height / 4, lh);
}

void EditControl::updateScroll()
{
    const int32_t vw = viewWidth(), vh = viewHeight();
    const EditTextLayout::Box b = layout.caretBox(caret);
    int32_t mx = 0, my = 0;
    margins(mx, my);
    // Scrolls no further than needed to bring the caret inside the margins. With a view of 100, a
    // margin of 25 and the caret at 200, a scroll of 0 rises to 125 and one of 300 falls to 175.
    scrollX = std::max(scrollX, static_cast<int32_t>(b.left) + mx - vw);
    scrollX = std::max(std::min(scrollX, static_cast<int32_t>(b.left) - mx), 0);
    scrollY = std::max(scrollY, static_cast<int32_t>(b.top + b.height) + my - vh);
    scrollY = std::max(std::min(scrollY, static_cast<int32_t>(b.top) - my), 0);
    // Centring uses a negative scroll: text 40 wide in a view of 100 gives -30, so it is drawn 30
    // further right. The caps below leave this alone, as they are not less than 0.
    if (centreX && textWidth + mx / 2 < vw)
        scrollX = (textWidth - vw) / 2;
    if (centreY && textHeight + my / 2 < vh)
        scrollY = (textHeight - vh) / 2;
    // After a deletion this pulls the view back, so that no more than half a margin stays empty
    // behind the text.
    scrollX = std::min(scrollX, std::max(mx / 2 + textWidth - vw, 0));
    scrollY = std::min(scrollY, std::max(my / 2 + textHeight - vh, 0));
    // Called whether or not the offsets changed, unlike in autoScroll, which reports real changes.
    if (Function f = onScroll)
        f(*this);
}

void EditControl::autoScroll(int32_t px, int32_t py)
{
    const int32_t vw = viewWidth(), vh = viewHeight();
    int32_t mx = 0, my = 0;
    margins(mx, my);
    int32_t x = scrollX, y = scrollY;
    // A quarter of the distance outside the field is scrolled per drag event: 40 pixels past the
    // right edge moves the text by 10. The limits of 4 pixels are where that division first gives
    // a whole pixel.
    if (px < -3)
        x += px / 4;
    else if (px >= fullRect.width + 4)
        x += (px - fullRect.width) / 4;
    if (py < -3)
        y += py / 4;
    else if (py >= fullRect.height + 4)
        y += (py - fullRect.height) / 4;
    x = std::clamp(x, 0, std::max(textWidth + mx / 2 - vw, 0));
    y = std::clamp(y, 0, std::max(textHeight + my / 2 - vh, 0));
    // Centring follows the clamp, which would turn its negative offsets into 0.
    if (centreX && textWidth + mx / 2 < vw)
        x = (textWidth - vw) / 2;
    if (centreY && textHeight + my / 2 < vh)
        y = (textHeight - vh) / 2;
    if (x != scrollX || y != scrollY) {
        scrollX = x;
        scrollY = y;
        if (Function f = onScroll)
            f(*this);
    }
}

// A hit on the trailing half of a character counts as the position behind it, so the caret goes to
// the nearer side.
int32_t EditControl::getTextPosition(float x, float y) const
{
    const EditTextLayout::Hit hit = layout.hitPoint(x, y);
    return hit.trailing ? hit.next : hit.index;
}

// The way in for code rather than the user: it applies no filter, does not call onChange and does
// not redraw. The caret keeps its index as long as the new text is long enough.
void EditControl::setText(const std::u16string& t)
{
    text = t;
    updateTextLayout();
    updateScroll();
}

// Leaves the selection, scrolling and redraw to the caller, which deletes the selection beforehand
// and calls afterEdit when done.
void EditControl::insertText(const std::u16string& in)
{
    const std::u16string t = filtered(in);
    if (t.empty())
        return;
    text.insert(static_cast<size_t>(caret), t);
    caret += static_cast<int32_t>(t.size());
    updateTextLayout();
}

// Bounds are clamped, so a reversed range removes nothing. A caret behind the range moves back
// with the text and one inside it goes to its start: removing 2 to 5 takes a caret at 7 to 4 and
// one at 3 to 2.
void EditControl::deleteText(int32_t first, int32_t last)
{
    const int32_t length = static_cast<int32_t>(text.size());
    first = std::clamp(first, 0, length);
    last = std::clamp(last, first, length);
    if (first == last)
        return;
    text.erase(static_cast<size_t>(first), static_cast<size_t>(last - first));
    if (caret > first)
        caret = std::max(caret - (last - first), first);
    updateTextLayout();
}

void EditControl::deleteForward()
{
    const int32_t length = static_cast<int32_t>(text.size());
    if (caret >= length)
        return;
    const bool pair = caret + 1 < length && isHigh(text[static_cast<size_t>(caret)]) && isLow(text[static_cast<size_t>(caret + 1)]);
    deleteText(caret, caret + (pair ? 2 : 1));
}

void EditControl::deleteBackward()
{
    if (caret <= 0)
        return;
    const bool pair = caret >= 2 && isHigh(text[static_cast<size_t>(caret - 2)]) && isLow(text[static_cast<size_t>(caret - 1)]);
    const int32_t first = caret - (pair ? 2 : 1);
    deleteText(first, caret);
    caret = first;
}

void EditControl::setCaret(int32_t index)
{
    const int32_t length = static_cast<int32_t>(text.size());
    caret = std::clamp(index, 0, length);
    // An index between the two halves of a pair moves on to the position behind it.
    if (caret < length && caret > 0 && isLow(text[static_cast<size_t>(caret)]))
        ++caret;
}

int32_t EditControl::lineStart(int32_t index) const
{
    if (index <= 0)
        return 0;
    // The search starts one unit before the index, so a caret on a line feed still belongs to the
    // line it ends. In "ab\ncd" index 2 gives 0, while 3 and 4 both give 3.
    const size_t p = text.rfind(u'\n', static_cast<size_t>(index - 1));
    return p == std::u16string::npos ? 0 : static_cast<int32_t>(p + 1);
}

// Gives the position of the line feed itself, so deleting up to it keeps the line break.
int32_t EditControl::lineEnd(int32_t index) const
{
    const size_t p = text.find(u'\n', static_cast<size_t>(std::max(index, 0)));
    return p == std::u16string::npos ? static_cast<int32_t>(text.size()) : static_cast<int32_t>(p);
}

void EditControl::selectWord(int32_t index)
{
    const int32_t length = static_cast<int32_t>(text.size());
    int32_t start = index;
    while (start > 0 && !isDelimiter(text[static_cast<size_t>(start - 1)]))
        --start;
    int32_t end = index;
    while (end < length && !isDelimiter(text[static_cast<size_t>(end)]))
        ++end;
    // When the word found is already the selection, as when one more press still counts as a
    // double click, the whole line is taken instead.
    if (start == selStart && end == selEnd) {
        start = lineStart(index);
        end = lineEnd(index);
    }
    selStart = start;
    selEnd = end;
}

void EditControl::selectAll()
{
    anchor = 0;
    caret = static_cast<int32_t>(text.size());
    selStart = 0;
    selEnd = caret;
}

void EditControl::editCursorUp(int32_t n)
{
    const EditTextLayout::Box b = layout.caretBox(caret);
    // Aims at the middle of the wanted line and lets the layout find the character there. With the
    // caret's line at 40 and a height of 20, one line up probes 30; three lines up would be -10,
    // and the caret stays where it is.
    const float y = b.top - 0.5f * b.height - static_cast<float>(n - 1) * b.height;
    if (y < 0.0f)
        return; // already on the first line
    const EditTextLayout::Hit hit = layout.hitPoint(b.left, y);
    // The position behind a line feed belongs to the next line, so a trailing hit on one keeps the
    // caret in front of it.
    int32_t to = hit.trailing && !(hit.index < static_cast<int32_t>(text.size()) && text[static_cast<size_t>(hit.index)] == u'\n')
        ? hit.next : hit.index;
    setCaret(to);
}

void EditControl::editCursorDown(int32_t n)
{
    const EditTextLayout::Box b = layout.caretBox(caret);
    // From the top of the caret's line, one and a half heights reach the middle of the next line:
    // top 0 and height 20 probe 30.
    const float y = b.top + 1.5f * b.height + static_cast<float>(n - 1) * b.height;
    if (y >= layout.height())
        return; // already on the last line
    const EditTextLayout::Hit hit = layout.hitPoint(b.left, y);
    int32_t to = hit.trailing && !(hit.index < static_cast<int32_t>(text.size()) && text[static_cast<size_t>(hit.index)] == u'\n')
        ? hit.next : hit.index;
    setCaret(to);
}

std::u16string EditControl::selectedText() const
{
    if (!hasSelection())
        return {};
    return text.substr(static_cast<size_t>(selStart), static_cast<size_t>(selEnd - selStart));
}

void EditControl::deleteSelection()
{
    if (!hasSelection())
        return;
    const int32_t first = selStart, last = selEnd;
    // Cleared before the deletion, since updateTextLayout checks the selection against the
    // shortened text. Without a selection the function does nothing, so callers need not test
    // first.
    selStart = selEnd = 0;
    deleteText(first, last);
    caret = first;
    anchor = caret;
}

// Shows the caret at once and starts the blink afresh, so it stays visible while keys keep coming.
// A blink time of 0 or less sets no timer.
void EditControl::restartCaret()
{
    caretShown = true;
    const auto* settings = Setting::SettingService::get();
    const int32_t blink = settings ? settings->system().caretBlinkTime : 500;
    if (blink > 0 && focused)
        caretTimer.set(static_cast<uint32_t>(blink), [this] {
            caretShown = !caretShown;
            drawCursor(caretShown);
        });
}

void EditControl::hideMouse()
{
    // The pointer goes until the mouse moves, so it does not hide the typed text.
    if (mouseService && !mouseService->dragArmed) {
        mouseService->currentCursor = Platform::CursorShape::Hidden;
        mouseService->updateWindowCursor();
    }
}

// The shared ending for changes made by the user. Scrolling comes before the input method position
// and the redraw, as both use the offsets. onChange runs last and sees the finished state, so its
// handler may set the text again.
void EditControl::afterEdit()
{
    anchor = caret;
    selStart = selEnd = 0;
    restartCaret();
    updateScroll();
    updateImePosition();
    draw();
    hideMouse();
    if (Function f = onChange)
        f(*this);
}

// The anchor stays put while the selection grows, and the range is kept in order: anchor 5 and
// caret 2 select 2 to 5. The anchor is clamped first, because setText may have shortened the text
// under it.
void EditControl::selectToCaret(bool extend)
{
    if (extend) {
        anchor = std::clamp(anchor, 0, static_cast<int32_t>(text.size()));
        selStart = std::min(anchor, caret);
        selEnd = std::max(anchor, caret);
    } else {
        anchor = caret;
        selStart = selEnd = 0;
    }
}

void EditControl::afterMove(bool extend)
{
    selectToCaret(extend);
    restartCaret();
    updateScroll();
    updateImePosition();
    draw();
    hideMouse();
}

// Returns true when the key was used. A key that has already done its work sets dropChars, so that
// the character arriving with it is swallowed by onChar; the next key clears the flag.
bool EditControl::onKeyDown(uint32_t key)
{
    dropChars = false;
    if (keyFilter && keyFilter(*this, key)) {
        dropChars = true;
        return true;
    }
    const bool ctrl = keyDown(VK::kControl), shift = keyDown(VK::kShift);
    const int32_t length = static_cast<int32_t>(text.size());
    // Keys that stand for an editing character; what the desktop sends with them is dropped.
    auto asChar = [&](char16_t c) {
        // The flag is set after the call, because onChar returns at once while it is on.
        onChar(c);
        dropChars = true;
        return true;
    };
    switch (key) {
    case VK::kPrior:
    case VK::kNext: {
        // A page is the number of whole lines that fit, and at least one: a view of 100 with lines
        // of 20 moves by 5.
        const int32_t lines = std::max(1, static_cast<int32_t>(static_cast<float>(viewHeight()) / std::max(format->getHeight(), 1.0f)));
        key == VK::kPrior ? editCursorUp(lines) : editCursorDown(lines);
        break;
    }
    case VK::kEnd:
        caret = ctrl ? length : lineEnd(caret);
        break;
    case VK::kHome:
        caret = ctrl ? 0 : lineStart(caret);
        break;
    case VK::kLeft:
        // One step left from behind a pair lands between its halves, so a second step follows:
        // over a pair at the start of the text the caret goes from 2 through 1 to 0.
        if (caret > 0 && --caret > 0 && isLow(text[static_cast<size_t>(caret)]))
            --caret;
        break;
    case VK::kRight:
        if (caret < length && ++caret < length && isLow(text[static_cast<size_t>(caret)]))
            ++caret;
        break;
    case VK::kUp:
        editCursorUp(1);
        break;
    case VK::kDown:
        editCursorDown(1);
        break;
    // Ctrl+Insert copies and Shift+Insert pastes, through the same codes as Ctrl+C and Ctrl+V;
    // Insert alone is left unhandled.
    case VK::kInsert:
        if (ctrl)
            return asChar(3);
        if (shift)
            return asChar(22);
        return false;
    case VK::kDelete:
        if (!shift || ctrl)
            return asChar(127);
        // Shift+Delete cuts a selection and without one works as Backspace. With Ctrl held as
        // well, the branch above wins.
        return asChar(hasSelection() ? 24 : 8);
    default:
        return false;
    }
    afterMove(shift);
    return true;
}

bool EditControl::onChar(char16_t c)
{
    if (dropChars)
        return true;
    // A character beyond the first plane comes as two units; it is one character to type,
    // so the first half waits for the second and the filter sees them together (a half on
    // its own is no text a pattern can match).
    const char16_t high = std::exchange(pendingHigh, 0);
    if (isHigh(c)) {
        pendingHigh = c;
        return true;
    }
    // Control codes are commands here: 1 selects all, 3 copies, 8 is Backspace, 9 Tab, 13 Enter,
    // 22 pastes and 24 cuts. The rest are swallowed without effect.
    if (c < 32) {
        // The clipboard is filled before the switch, so a cut has its copy before the text is
        // deleted. Code 3 needs nothing further and ends in the default case.
        if (hasSelection() && (c == 3 || c == 24))
            System::Clipboard::setText(selectedText());
        switch (c) {
        case 1:
            selectAll();
            updateScroll();
            draw();
            hideMouse();
            return true;
        case 8:
            if (hasSelection())
                deleteSelection();
            else
                deleteBackward();
            afterEdit();
            return true;
        case 9:
            if (focusGroup) {
                const auto& members = *focusGroup;
                // Alone in its group, the field reports Tab as unhandled. Without a group, Tab is
                // typed as a character.
                if (members.size() <= 1)
                    return false;
                auto self = std::find(members.begin(), members.end(), static_cast<EditFocusGroup*>(this));
                if (self == members.end())
                    return false;
                const size_t n = members.size(), at = static_cast<size_t>(self - members.begin());
                const bool back = keyDown(VK::kShift);
                for (size_t step = 1; step < n; ++step) {
                    // Adding n keeps the unsigned index from wrapping below zero: of three
                    // members, going back from 0 gives (0 + 3 - 1) % 3 = 2. If no other member can
                    // take the focus, it stays here.
                    EditFocusGroup* next = members[(back ? at + n - step : at + step) % n];
                    if (next->isFocusable()) {
                        setFocus(false);
                        next->setFocus(true);
                        break;
                    }
                }
                return true;
            }
            break; // inserted like a printable character
        case 13:
            // Enter goes on as a typed line feed, so inputFilter can refuse it for a field of one
            // line.
            c = u'\n';
            break;
        case 22: {
            std::u16string pasted;
            // The selection is deleted only once the clipboard has given text, so a failed paste
            // changes nothing.
            if (System::Clipboard::getText(pasted)) {
                deleteSelection();
                // Normalised first, so the caret lands behind what stays of it.
                insertText(singleLineBreaks(pasted));
                afterEdit();
            }
            return true;
        }
        case 24:
            deleteSelection();
            afterEdit();
            return true;
        default:
            return true;
        }
    }
    if (c == 127) {
        if (hasSelection())
            deleteSelection();
        else if (keyDown(VK::kControl))
            deleteText(caret, lineEnd(caret));
        else
            deleteForward();
        afterEdit();
        return true;
    }
    deleteSelection();
    std::u16string typed(1, c);
    // A waiting high half is joined only to a low half that follows directly; in front of any
    // other character it is dropped.
    if (high && isLow(c))
        typed.insert(typed.begin(), high);
    if (!inputFilter || inputFilter->match(toQString(typed)).hasMatch()) {
        text.insert(static_cast<size_t>(caret), typed);
        caret += static_cast<int32_t>(typed.size());
        updateTextLayout();
    }
    // Runs for a refused character too, so a call to onChange does not prove that the text
    // changed.
    afterEdit();
    return true;
}

void EditControl::onImeString(const std::u16string& committed)
{
    // The composition is cleared first, or the redraw in afterEdit would paint it over the
    // committed text.
    preedit.clear();
    deleteSelection();
    insertText(committed);
    afterEdit();
}

// Composing text is kept apart from the text proper, so onChange stays silent until it is
// committed.
void EditControl::onImePreedit(const std::u16string& composing)
{
    if (composing == preedit)
        return;
    preedit = composing;
    draw();
}

void EditControl::updateImePosition()
{
    if (!focused || !window)
        return;
    const EditTextLayout::Box b = layout.caretBox(caret);
    Platform::TopWindow::InputMethodState s;
    s.enabled = inputMethodEnabled;
    // In window coordinates: a field at 100 with the caret at 50 and a scroll of 20 gives 134.
    s.caretX = fullRect.x + static_cast<int32_t>(b.left) - scrollX + 4;
    s.caretY = fullRect.y + static_cast<int32_t>(std::lround(b.top)) - scrollY + 4;
    s.caretHeight = static_cast<int32_t>(std::lround(b.height));
    s.family = format->getName();
    s.pixelSize = format->getSize();
    window->setInputMethodState(s);
}

void EditControl::takeFocus()
{
    if (mouseService && mouseService->focus != this)
        mouseService->setFocus(this);
    // Set before updateImePosition, which returns at once for a field without focus.
    focused = true;
    if (window)
        window->takeFocus();
    updateImePosition();
}

void EditControl::setFocus(bool on)
{
    if (!on) {
        // While the mouse service names this field as its focus, leaving goes through the service
        // so that its record is cleared too. Otherwise onKillFocus does the clean-up directly.
        if (mouseService && mouseService->focus == this)
            mouseService->killFocus(nullptr);
        else
            onKillFocus(nullptr);
        return;
    }
    // The wheel and the right button are switched on with the focus, and onKillFocus switches them
    // off again.
    if (scrollTarget)
        acceptsWheelEvents = true;
    if (contextMenuEnabled)
        acceptsRightButton = true;
    takeFocus();
    restartCaret();
    draw();
}

void EditControl::onKillFocus(Window::WindowMouse*)
{
    focused = false;
    if (scrollTarget)
        acceptsWheelEvents = false;
    if (contextMenuEnabled)
        acceptsRightButton = false;
    anchor = caret;
    selStart = selEnd = 0;
    caretTimer.clear();
    caretShown = false;
    // A composition still open when the focus goes is discarded, not inserted.
    if (!preedit.empty())
        preedit.clear();
    if (window)
        window->setInputMethodState({});
    draw();
}

void EditControl::onLButtonDown(int32_t x, int32_t y)
{
    if (scrollTarget)
        acceptsWheelEvents = true;
    if (contextMenuEnabled)
        acceptsRightButton = true;
    // Focus comes before restartCaret, which sets no blink timer for an unfocused field.
    if (!focused)
        takeFocus();
    restartCaret();
    pressed = true;
    mouseService->pressedObject = this;
    mouseService->beginDrag(x, y, Platform::CursorShape::IBeam);
    // The inverse of the drawing offset: a press at 54 with a scroll of 20 is 70 in the text.
    setCaret(getTextPosition(static_cast<float>(x + scrollX - 4), static_cast<float>(y + scrollY - 4)));
    if (mouseService->doubleClick) {
        selectWord(caret);
        // The anchor goes to the start of the word and the caret to its end, so a drag that
        // follows extends from the start.
        anchor = selStart;
        caret = selEnd;
    } else {
        selectToCaret(keyDown(VK::kShift));
    }
    updateImePosition();
    draw();
}

void EditControl::onMouseDrag(int32_t dx, int32_t dy)
{
    // The drag origin is the press point, so the offsets are the point itself less it.
    const int32_t px = dx + mouseService->dragOriginX - visibleRect.x, py = dy + mouseService->dragOriginY - visibleRect.y;
    // Scrolls before the hit test, which uses the new offsets. The point is then held to the
    // field's bounds, so the selection follows the text as it moves past the edge.
    autoScroll(px, py);
    const int32_t cx = std::clamp(px, 0, fullRect.width), cy = std::clamp(py, 0, fullRect.height);
    setCaret(getTextPosition(static_cast<float>(cx + scrollX - 4), static_cast<float>(cy + scrollY - 4)));
    selectToCaret(true);
    draw();
}

void EditControl::onMouseMove(int32_t, int32_t)
{
    if (focused && mouseService)
        mouseService->currentCursor = Platform::CursorShape::IBeam;
}

void EditControl::buildContextMenu(std::vector<Platform::PopupEntry>& menu)
{
    // Entries send the same codes as the keys, so menu and keyboard share one path through onChar.
    auto item = [this](const char16_t* label, char16_t c) {
        Platform::PopupEntry e;
        e.text = Window::menuText(label);
        e.action = [this, c] { onChar(c); };
        return e;
    };
    if (hasSelection()) {
        menu.push_back(item(u"切り取り", 24));
        menu.push_back(item(u"コピー", 3));
    }
    menu.push_back(item(u"貼り付け", 22));
    menu.push_back(hasSelection() ? item(u"削除", 127) : item(u"すべてを選択", 1));
}

void EditControl::onRButtonDown(int32_t, int32_t)
{
    pressed = true;
    mouseService->pressedObject = this;
    std::vector<Platform::PopupEntry> menu;
    buildContextMenu(menu);
    int sx = 0, sy = 0;
    Platform::cursorPosition(sx, sy);
    // An earlier key may have left this set, and onChar would then ignore the chosen entry.
    dropChars = false;
    Platform::runPopupMenu(menu, sx, sy);
}

void EditControl::onMouseWheel(int32_t x, int32_t y, int16_t delta)
{
    if (!scrollTarget)
        return;
    const Window::Rect& t = *scrollTarget->rect;
    // Moves the point into the target's coordinates: x 10 in a field at 100 is 30 for a target at
    // 80.
    scrollTarget->onMouseWheel(x + visibleRect.x - t.x, y + visibleRect.y - t.y, delta);
}

void EditControl::onMouseHover()
{
    if (Function f = onHover)
        f(*this);
}

void EditControl::draw()
{
    ControlScope scope(*this);
    if (scope.empty())
        return;
    const int32_t w = fullRect.width, h = fullRect.height;
    fillRectangle(0, 0, w, h, *background);
    drawRectangle(0, 0, w, h, brush(focused ? StyleBrushTable::kBorderFocus : StyleBrushTable::kBorder), 2);
    // Keeps the selection and text off the frame when scrolled. The painter calls below add the
    // field's position themselves, in ox and oy.
    DrawScope inner(*this, 4, 4, std::max(w - 4, 4), std::max(h - 4, 4), false);
    const float ox = static_cast<float>(fullRect.x + 4 - scrollX), oy = static_cast<float>(fullRect.y + 4 - scrollY);
    Platform::Painter* p = target();
    // The selection is painted before the text, so the letters stay on top of it.
    if (hasSelection())
        for (Platform::DrawRect r : layout.rangeBoxes(selStart, selEnd))
            p->fillRect({r.left + ox, r.top + oy, r.right + ox, r.bottom + oy}, brush(StyleBrushTable::kTextSelect));
    // Only the lines in view.
    const float viewTop = static_cast<float>(scrollY - 4), viewBottom = static_cast<float>(scrollY + h);
    layout.draw(*p, ox, oy, brush(StyleBrushTable::kText), viewTop, viewBottom);
    if (!preedit.empty() && focused) {
        // The composition covers the text at the caret, underlined; the text itself is unchanged.
        const EditTextLayout::Box b = layout.caretBox(caret);
        MeasuredText t(*format, preedit);
        const float x0 = ox + b.left, y0 = oy + b.top;
        p->fillRect({x0, y0, x0 + static_cast<float>(t.width) + 1.0f, y0 + b.height}, *background);
        t.layout.draw(*p, x0, y0, brush(StyleBrushTable::kText));
        // On whole pixels, so it shows as one sharp line.
        const float base = std::round(y0 + b.height);
        p->fillRect({x0, base - 1.0f, x0 + static_cast<float>(t.width), base}, brush(StyleBrushTable::kText));
        // The caret is left out while a composition shows.
        return;
    }
    if (focused && caretShown)
        drawCursor(true);
}

// Shows or removes the caret by itself, so a blink need not redraw the field. Removing it paints
// the ground over it and then the piece of text underneath.
void EditControl::drawCursor(bool shown)
{
    if (!focused || !isDrawable(*this) || !container.renderTarget())
        return;
    const EditTextLayout::Box b = layout.caretBox(caret);
    const int32_t x = static_cast<int32_t>(b.left) - scrollX + 4;
    const int32_t y = static_cast<int32_t>(std::lround(b.top)) - scrollY + 4;
    const int32_t hh = static_cast<int32_t>(std::lround(b.height));
    ControlScope scope(*this);
    if (scope.empty())
        return;
    DrawScope clip(*this, std::max(x, 4), std::max(y, 4), std::min(x + 1, fullRect.width - 4),
        std::min(y + hh, fullRect.height - 4), false);
    // A caret scrolled out past the inset is not painted, which keeps it off the frame.
    if (x + 1 > fullRect.width - 4 || x < 4)
        return;
    if (shown) {
        fillRectangle(0, 0, 1, hh, brush(StyleBrushTable::kText));
    } else {
        fillRectangle(0, 0, 1, hh, *background);
        // The caret's own line is all it covered.
        layout.draw(*target(), static_cast<float>(fullRect.x + 4 - scrollX), static_cast<float>(fullRect.y + 4 - scrollY),
            brush(StyleBrushTable::kText), b.top, b.top + b.height);
    }
}

} // namespace Control
