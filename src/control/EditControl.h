#pragma once
// The program's own text editor, for single-line value fields and multi-line texts: caret
// and selection by mouse and keys, word and line selection, clipboard, a context menu,
// scrolling, Tab between the editors of a pane, and composed input from the desktop's
// input method (the composition is shown at the caret, the text changes at the commit).
#include <QRegularExpression>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "control/EditTextLayout.h"
#include "platform/ui/PopupMenu.h"
#include "resource/TextFormat.h"
#include "system/Timer.h"
#include "window/WindowControl.h"

namespace Control {

// CR LF and a lone CR become the editor's single "\n".
std::u16string singleLineBreaks(std::u16string_view text);

// The editors of one pane hand the keyboard focus to each other through this.
class EditFocusGroup {
public:
    using Members = std::vector<EditFocusGroup*>;
    virtual ~EditFocusGroup();
    virtual void setFocus(bool on) = 0;
    virtual bool isFocusable() = 0;
    void join(std::shared_ptr<Members> group);

    std::shared_ptr<Members> focusGroup;
};

class EditControl : public Window::WindowControlRenderTarget, public EditFocusGroup {
public:
    using Function = std::function<void(EditControl&)>;

    EditControl(Window::ControlContainer& parent, int32_t x, int32_t y, int32_t w, int32_t h);
    EditControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t w, int32_t h);
    ~EditControl() override;

    // Line breaks to "\n", caret and selection clamped, the layout made again.
    void updateTextLayout();
    void updateScroll();
    void updateImePosition();
    void autoScroll(int32_t x, int32_t y);
    int32_t getTextPosition(float x, float y) const;

    void setText(const std::u16string& text);
    void insertText(const std::u16string& text);
    void deleteText(int32_t first, int32_t last);
    void deleteForward();
    void deleteBackward();
    void setCaret(int32_t index);
    void selectWord(int32_t index);
    void selectAll();
    void editCursorUp(int32_t lines);
    void editCursorDown(int32_t lines);
    bool hasSelection() const { return selStart != selEnd; }
    std::u16string selectedText() const;

    virtual void buildContextMenu(std::vector<Platform::PopupEntry>& menu);

    void setFocus(bool on) override;
    bool isFocusable() override { return visible && enabled; }

    void draw() override;
    void drawCursor(bool shown);
    bool onKeyDown(uint32_t key) override;
    bool onChar(char16_t c) override;
    void onImeString(const std::u16string& text) override;
    void onImePreedit(const std::u16string& text) override;
    void onLButtonDown(int32_t x, int32_t y) override;
    void onMouseDrag(int32_t dx, int32_t dy) override;
    void onMouseMove(int32_t x, int32_t y) override;
    void onRButtonDown(int32_t x, int32_t y) override;
    void onMouseWheel(int32_t x, int32_t y, int16_t delta) override;
    void onMouseHover() override;
    void onKillFocus(Window::WindowMouse* next) override;

    std::u16string text;
    int32_t caret = 0, anchor = 0, selStart = 0, selEnd = 0;
    int32_t textWidth = 0, textHeight = 0;
    bool centreX = false, centreY = false;
    int32_t scrollX = 0, scrollY = 0;
    bool caretShown = false;
    bool contextMenuEnabled = false;
    // Off for numeric fields: the input method then composes nothing for them.
    bool inputMethodEnabled = true;
    Window::WindowMouse* scrollTarget = nullptr;
    const Resource::TextFormat* format;
    const Platform::Brush* background;
    std::u16string preedit;

    Function onChange;
    Function onScroll;
    std::function<bool(EditControl&, uint32_t key)> keyFilter;
    Function onHover;
    std::optional<QRegularExpression> inputFilter;

    const EditTextLayout& textLayout() const { return layout; }

protected:
    // Takes the keyboard as a click does.
    void takeFocus();
    void afterEdit();
    void afterMove(bool extend);
    // The selection runs from the anchor to the caret, or is emptied at the caret.
    void selectToCaret(bool extend);
    void deleteSelection();
    void restartCaret();
    void hideMouse();
    int32_t lineStart(int32_t index) const;
    int32_t lineEnd(int32_t index) const;
    int32_t viewWidth() const;
    int32_t viewHeight() const;
    void margins(int32_t& mx, int32_t& my) const;

private:
    void initialize();
    std::u16string filtered(const std::u16string& text) const;

    EditTextLayout layout;
    System::Timer caretTimer;
    // The characters that follow a key the editor already took (the desktop sends them).
    bool dropChars = false;
    // The first half of a typed character whose second half is still to come.
    char16_t pendingHigh = 0;
};

} // namespace Control
