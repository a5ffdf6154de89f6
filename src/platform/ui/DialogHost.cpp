/*
 * Builds and runs a dialog from widgets placed at fixed positions, behind an interface free of
 * Qt's widget types except for the window itself. Clicks, text changes, focus and the Enter and
 * Escape keys all arrive at DialogHost::command, which passes them to the handler as an id and a
 * code. The dialog stays open until that handler's side calls end, which stores the result that
 * exec returns. Controls are children of the dialog window, and the DialogControl records only
 * point to them. One font, shared by all dialogs, serves both drawing and measuring.
 */
#include "platform/ui/DialogHost.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStyle>
#include <QWindow>
#include <optional>

#include "platform/ui/Application.h"
#include "platform/ui/KeyMap.h"
#include "platform/ui/TopWindow.h"

namespace Platform {
namespace {

QString toQString(const std::u16string& s) { return QString::fromUtf16(s.data(), qsizetype(s.size())); }

std::u16string fromQString(const QString& s)
{
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size()));
}

// The base font shared by the dialogs, made on first use. The size is in pixels because the
// controls are laid out in pixels, so a text keeps its proportion to its box. fontOf copies it,
// hence a change reaches only the fonts taken afterwards.
QFont& controlFont()
{
    static QFont font = [] {
        QFont f = QApplication::instance() ? QApplication::font() : QFont();
        f.setPixelSize(13);
        return f;
    }();
    return font;
}

QFont fontOf(bool bold)
{
    QFont f = controlFont();
    f.setBold(bold);
    return f;
}

// The key-capturing edit line's filter.
class KeyCapture : public QObject {
public:
    KeyCapture(QObject* parent, std::function<void(uint32_t, bool, bool, bool)> key, std::function<void(bool)> focus)
        : QObject(parent), onKey(std::move(key)), onFocus(std::move(focus))
    {
    }
    // Returning true keeps an event from the edit line, so a pressed key is reported and never
    // typed. Focus events return false because the line still needs them to draw its caret and
    // state.
    bool eventFilter(QObject*, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::KeyPress: {
            auto* k = static_cast<QKeyEvent*>(e);
            const KeyboardLayout layout = keyboardLayout();
            // The physical key is preferred; the symbol is used when the event has no scan code or
            // the code maps to no key.
            uint32_t key = k->nativeScanCode() ? virtualKeyFromKeyCode(k->nativeScanCode(), layout) : 0;
            if (!key)
                key = virtualKeyFromSymbol(k->key(), k->modifiers() & Qt::KeypadModifier, layout);
            if (onKey)
                userActionCall([&] {
                    onKey(key, k->modifiers() & Qt::ControlModifier, k->modifiers() & Qt::ShiftModifier,
                        k->modifiers() & Qt::AltModifier);
                });
            return true;
        }
        // Accepting this makes Qt deliver the combination as an ordinary key press, so a shortcut
        // such as Ctrl+S can be captured instead of being triggered.
        case QEvent::ShortcutOverride: e->accept(); return true;
        case QEvent::KeyRelease:
        case QEvent::ContextMenu:
        case QEvent::InputMethod: return true;
        case QEvent::FocusIn:
            if (onFocus)
                userActionCall([&] { onFocus(true); });
            return false;
        case QEvent::FocusOut:
            if (onFocus)
                userActionCall([&] { onFocus(false); });
            return false;
        default: return false;
        }
    }
    std::function<void(uint32_t, bool, bool, bool)> onKey;
    std::function<void(bool)> onFocus;
};

// Reports what the rows of an edit line or a combo box hear besides their text: the focus
// leaving them (not for their own drop-down list) and Enter released on an edit line.
class ControlWatch : public QObject {
public:
    // The parent is the watched control itself, which both limits the filter's life and tells
    // eventFilter whether it is an edit line.
    ControlWatch(QObject* parent, std::function<void(int32_t code)> report) : QObject(parent), report(std::move(report)) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason)
            report(DialogHost::kFocusLost);
        else if (e->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(e)->isAutoRepeat()
            && (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Return || static_cast<QKeyEvent*>(e)->key() == Qt::Key_Enter)
            && qobject_cast<QLineEdit*>(parent()))
            report(DialogHost::kEnterReleased);
        return false;
    }
    std::function<void(int32_t)> report;
};

} // namespace

// The Qt window behind a DialogHost. It turns the dialog's own keys and its close box into
// commands instead of letting QDialog close by itself, so only DialogHost::end settles the result.
struct DialogHost::Impl : QDialog {
    Impl(DialogHost& h, QWidget* owner) : QDialog(owner), host(h) {}

    void keyPressEvent(QKeyEvent* e) override
    {
        // Keypad and Shift do not change the meaning of Enter and Escape; with Ctrl, Alt or
        // another modifier the key is left to QDialog.
        if (e->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) {
            QDialog::keyPressEvent(e);
            return;
        }
        switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: host.command(1, 0, nullptr); return;
        case Qt::Key_Escape: host.command(2, 0, nullptr); return;
        default: QDialog::keyPressEvent(e);
        }
    }
    // Escape and the close box.
    void reject() override { host.command(2, 0, nullptr); }

    // The frame arrives with the move the desktop's framing brings.
    void moveEvent(QMoveEvent* e) override
    {
        QDialog::moveEvent(e);
        // Nothing to do unless outerRect had to guess, and nothing yet while the desktop has not
        // reported a frame.
        if (!assumed || !windowHandle() || windowHandle()->frameMargins().isNull())
            return;
        const bool differs = windowHandle()->frameMargins() != *assumed;
        // Cleared before the handler runs, so one guess leads to at most one framed call even if
        // the handler moves the dialog again.
        assumed.reset();
        if (differs && host.handlers.framed)
            host.handlers.framed();
    }

    DialogHost& host;
    // The frame outerRect took before the desktop had framed the dialog.
    std::optional<QMargins> assumed;
};

DialogControl::DialogControl(DialogHost& host, DialogControlKind kind, int32_t id, QWidget* widget)
    : owner(host), controlKind(kind), commandId(id), control(widget)
{
}

// Finds the text by the widget's real class. A picture label made by createIcon has no text and
// gives an empty string.
std::u16string DialogControl::text() const
{
    if (auto* e = qobject_cast<QLineEdit*>(control))
        return fromQString(e->text());
    if (auto* c = qobject_cast<QComboBox*>(control))
        return fromQString(c->currentText());
    if (auto* l = qobject_cast<QLabel*>(control))
        return fromQString(l->text());
    if (auto* b = qobject_cast<QPushButton*>(control))
        return fromQString(b->text());
    return {};
}

// Changing an edit line or an editable combo box this way emits Qt's change signal, so the handler
// gets kTextChanged as if the user had typed. In a fixed list a text that is not among the choices
// gives index -1, which selects nothing.
void DialogControl::setText(const std::u16string& text)
{
    const QString t = toQString(text);
    if (auto* e = qobject_cast<QLineEdit*>(control))
        e->setText(t);
    else if (auto* c = qobject_cast<QComboBox*>(control)) {
        if (c->isEditable())
            c->setEditText(t);
        else
            c->setCurrentIndex(c->findText(t));
    } else if (auto* l = qobject_cast<QLabel*>(control)) {
        l->setText(t);
        l->update();
    } else if (auto* b = qobject_cast<QPushButton*>(control))
        b->setText(t);
}

void DialogControl::setGeometry(int x, int y, int width, int height) { control->setGeometry(x, y, width, height); }

// A word-wrapped label has a height that depends on the width; other widgets, and a negative
// answer, fall back to the preferred height.
int DialogControl::heightForWidth(int width) const
{
    const int wanted = control->hasHeightForWidth() ? control->heightForWidth(width) : -1;
    return wanted >= 0 ? wanted : control->sizeHint().height();
}

// The width a label needs to stay on one line, measured from its font because the size hint of a
// wrapping label may be that of several lines. A text of 100 pixels with margin 0 and contents
// margins of 1 on either side gives 103, including one spare pixel.
int DialogControl::oneLineWidth() const
{
    const auto* label = qobject_cast<const QLabel*>(control);
    if (!label)
        return control->sizeHint().width();
    const QMargins margins = label->contentsMargins();
    return label->fontMetrics().horizontalAdvance(label->text()) + 2 * label->margin() + margins.left()
        + margins.right() + 1;
}

DialogRect DialogControl::geometry() const
{
    const QRect r = control->geometry();
    return {r.x(), r.y(), r.width(), r.height()};
}

DialogRect DialogControl::screenGeometry() const
{
    const QPoint at = control->mapToGlobal(QPoint(0, 0));
    return {at.x(), at.y(), control->width(), control->height()};
}

void DialogControl::setVisible(bool visible) { control->setVisible(visible); }
void DialogControl::setFocus() { control->setFocus(); }
void DialogControl::setEnabled(bool enabled) { control->setEnabled(enabled); }

void DialogControl::setPlaceholder(const std::u16string& text)
{
    if (auto* e = qobject_cast<QLineEdit*>(control))
        e->setPlaceholderText(toQString(text));
}

void DialogControl::addChoice(const std::u16string& text)
{
    if (auto* c = qobject_cast<QComboBox*>(control)) {
        // Adding the first choice to an editable box would replace the typed text.
        const QString kept = c->currentText();
        // Keeps the temporary change of the edit text, and its restoring, from reaching the
        // handler as kTextChanged.
        const QSignalBlocker quiet(c);
        c->addItem(toQString(text));
        if (c->isEditable())
            c->setEditText(kept);
    }
}

void DialogControl::clearChoices()
{
    if (auto* c = qobject_cast<QComboBox*>(control)) {
        // Clearing the list would also empty the edit line, so the typed text is put back
        // afterwards. A fixed list is left without a selection.
        const QString kept = c->currentText();
        const QSignalBlocker quiet(c);
        c->clear();
        if (c->isEditable())
            c->setEditText(kept);
    }
}

int DialogControl::choiceCount() const
{
    auto* c = qobject_cast<QComboBox*>(control);
    return c ? c->count() : 0;
}

std::u16string DialogControl::choiceText(int index) const
{
    auto* c = qobject_cast<QComboBox*>(control);
    return c ? fromQString(c->itemText(index)) : std::u16string();
}

// A control that is not a combo box gives -1, the same value as a combo box with nothing selected.
int DialogControl::currentIndex() const
{
    auto* c = qobject_cast<QComboBox*>(control);
    return c ? c->currentIndex() : -1;
}

void DialogControl::setCurrentIndex(int index)
{
    if (auto* c = qobject_cast<QComboBox*>(control))
        c->setCurrentIndex(index);
}

// Takes the same path as a mouse click, through the clicked signal to command; a disabled button
// does nothing.
void DialogControl::click()
{
    if (auto* b = qobject_cast<QPushButton*>(control))
        b->click();
}

// Replaces the content as typing would. Unlike setText, insert respects the validator, so a
// digits-only line refuses letters. A fixed list has no edit line and goes through setText, which
// selects the matching choice.
void DialogControl::type(const std::u16string& text)
{
    if (auto* e = qobject_cast<QLineEdit*>(control)) {
        e->selectAll();
        e->insert(toQString(text));
    } else if (auto* c = qobject_cast<QComboBox*>(control); c && c->isEditable() && c->lineEdit()) {
        c->lineEdit()->selectAll();
        c->lineEdit()->insert(toQString(text));
    } else {
        setText(text);
    }
}

void DialogControl::setKeyCapture(std::function<void(uint32_t, bool, bool, bool)> onKey,
    std::function<void(bool)> onFocus)
{
    if (auto* e = qobject_cast<QLineEdit*>(control)) {
        e->setContextMenuPolicy(Qt::NoContextMenu);
        // The edit line owns the filter. Qt runs the filter installed last first, so this one
        // swallows key releases before the ControlWatch from createControl sees them, and a
        // capturing line sends no kEnterReleased.
        e->installEventFilter(new KeyCapture(e, std::move(onKey), std::move(onFocus)));
    }
}

DialogHost::DialogHost(const std::u16string& title, QWidget* owner, Handlers h) : handlers(std::move(h))
{
    // Impl keeps a reference to this host, so the host must stay at its address while the window
    // lives.
    impl = std::make_unique<Impl>(*this, owner ? owner : mainWidget());
    impl->setWindowTitle(toQString(title));
    impl->setFont(fontOf(false));
    impl->setSizeGripEnabled(false);
}

DialogHost::~DialogHost()
{
    // The controls die with the window, and a focused one reports its focus leaving as it
    // goes: nobody listens any more. Their records first.
    handlers = {};
    list.clear();
}

QWidget* DialogHost::widget() const { return impl.get(); }

// Creates the widget, sets its first text and only then connects the signals, so making a control
// sends no command. The position is in the dialog's client area.
DialogControl* DialogHost::createControl(DialogControlKind kind, const std::u16string& caption, int32_t id, int x,
    int y, int width, int height, const DialogControlStyle& style)
{
    QWidget* w = nullptr;
    switch (kind) {
    case DialogControlKind::Edit: {
        auto* e = new QLineEdit(toQString(caption), impl.get());
        // The pattern also matches an empty text, so the line can be cleared.
        if (style.digitsOnly)
            e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
        if (style.noInputMethod)
            e->setAttribute(Qt::WA_InputMethodEnabled, false);
        w = e;
        break;
    }
    case DialogControlKind::ComboBox: {
        auto* c = new QComboBox(impl.get());
        c->setEditable(!style.dropDownList);
        c->setInsertPolicy(QComboBox::NoInsert);
        if (!style.dropDownList)
            c->setEditText(toQString(caption));
        w = c;
        break;
    }
    case DialogControlKind::Static: {
        auto* l = new QLabel(impl.get());
        l->setTextFormat(Qt::PlainText);
        l->setText(toQString(caption));
        // A summary is read whole: what does not fit the width goes on to the next line.
        l->setWordWrap(style.rightAligned);
        l->setAlignment((style.rightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        if (style.border)
            l->setFrameStyle(QFrame::Box | QFrame::Plain);
        w = l;
        break;
    }
    case DialogControlKind::Button: {
        auto* b = new QPushButton(toQString(caption), impl.get());
        // No button is ever the default: Enter is the dialog's own command 1.
        b->setAutoDefault(false);
        b->setDefault(false);
        w = b;
        break;
    }
    }
    w->setFont(fontOf(style.bold));
    w->setGeometry(x, y, width, height);
    // A child added to a window that is already visible stays hidden until it is shown explicitly.
    w->show();
    // The record is held by pointer, so its address stays the same while the list grows; the
    // connections below capture that address.
    list.push_back(std::make_unique<DialogControl>(*this, kind, id, w));
    DialogControl* control = list.back().get();
    // Each class has its own signal for the same report. A fixed list gets no connection here, so
    // picking a choice sends no command by itself; only its loss of focus is reported, through the
    // watch below.
    if (auto* e = qobject_cast<QLineEdit*>(w))
        QObject::connect(e, &QLineEdit::textChanged, impl.get(),
            [this, control] { command(control->id(), kTextChanged, control); });
    else if (auto* c = qobject_cast<QComboBox*>(w); c && c->isEditable())
        QObject::connect(c, &QComboBox::editTextChanged, impl.get(),
            [this, control] { command(control->id(), kTextChanged, control); });
    else if (auto* b = qobject_cast<QPushButton*>(w))
        QObject::connect(b, &QPushButton::clicked, impl.get(), [this, control] { command(control->id(), 0, control); });
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w))
        w->installEventFilter(new ControlWatch(w, [this, control](int32_t code) { command(control->id(), code, control); }));
    return control;
}

DialogControl* DialogHost::createIcon(MessageIcon icon, int x, int y, int side)
{
    // Indexed by the enumerator's value, so the order must stay that of MessageIcon.
    static constexpr QStyle::StandardPixmap kIcons[] = {QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxWarning,
        QStyle::SP_MessageBoxCritical, QStyle::SP_MessageBoxQuestion};
    auto* l = new QLabel(impl.get());
    l->setPixmap(impl->style()->standardIcon(kIcons[int(icon)], nullptr, impl.get()).pixmap(side, side));
    l->setGeometry(x, y, side, side);
    l->show();
    list.push_back(std::make_unique<DialogControl>(*this, DialogControlKind::Static, 0, l));
    return list.back().get();
}

// An empty family or a size of 0 or less leaves that part unchanged. Controls that exist already
// keep their font while textWidth and textHeight measure with the new one, so set it before
// building a dialog.
void DialogHost::setControlFont(const std::u16string& family, int pixelSize)
{
    QFont& f = controlFont();
    if (!family.empty())
        f.setFamily(toQString(family));
    if (pixelSize > 0)
        f.setPixelSize(pixelSize);
}

int DialogHost::textWidth(const std::u16string& text, bool bold) const
{
    return QFontMetrics(fontOf(bold)).horizontalAdvance(toQString(text));
}

// Line breaks in the text count, but nothing wraps: no wrap flag is passed and the rectangle is
// far larger than a text. The width a control has must be handled by heightForWidth instead.
int DialogHost::textHeight(const std::u16string& text, bool bold) const
{
    if (text.empty())
        return 0;
    return QFontMetrics(fontOf(bold)).boundingRect(QRect(0, 0, 1 << 20, 1 << 20), 0, toQString(text)).height();
}

void DialogHost::setClientSize(int width, int height) { impl->setFixedSize(width, height); }

// The dialog with its frame, in screen coordinates. A client area of 400 x 300 at (100, 130) with
// margins of 30 at the top and 2 elsewhere gives (98, 100) and 404 x 332.
DialogRect DialogHost::outerRect() const
{
    const QRect client = impl->geometry();
    QMargins m = impl->windowHandle() ? impl->windowHandle()->frameMargins() : QMargins();
    // Not framed yet: the desktop will frame it as it framed the main window.
    QWidget* main = mainWidget();
    if (m.isNull() && main && main->windowHandle()) {
        m = main->windowHandle()->frameMargins();
        // Remembered so that moveEvent can compare it with the real frame and call the framed
        // handler when the guess was wrong.
        impl->assumed = m;
    }
    return {client.x() - m.left(), client.y() - m.top(), client.width() + m.left() + m.right(),
        client.height() + m.top() + m.bottom()};
}

int DialogHost::clientWidth() const { return impl->width(); }
int DialogHost::clientHeight() const { return impl->height(); }

// QWidget::move places the frame's corner, not the client area's, so it fits the position
// outerRect reports.
void DialogHost::moveOuter(int x, int y) { impl->move(x, y); }

DialogRect DialogHost::ownerRect() const
{
    // The parent may be a control inside a window; the rectangle is that of its whole window with
    // the frame. Without a parent the screen at the origin stands in.
    if (QWidget* parent = impl->parentWidget()) {
        const QRect r = parent->window()->frameGeometry();
        return {r.x(), r.y(), r.width(), r.height()};
    }
    return screenArea(0, 0);
}

// The usable area of the screen holding the point, else of the primary screen, else a fixed size
// when there is no screen at all.
DialogRect DialogHost::screenArea(int x, int y)
{
    QScreen* screen = QGuiApplication::screenAt(QPoint(x, y));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {0, 0, 1920, 1080};
    const QRect r = screen->availableGeometry();
    return {r.x(), r.y(), r.width(), r.height()};
}

int DialogHost::exec()
{
    // end may have been called while the dialog was still being set up; entering the loop then
    // would wait for a close that has already happened. As done is not reset here, a second exec
    // also returns the stored result at once.
    if (done)
        return endResult;
    impl->setModal(true);
    impl->exec();
    return endResult;
}

void DialogHost::showWithoutLoop() { impl->show(); }

void DialogHost::end(int result)
{
    // Both fields are set before QDialog::done, which hides the window and ends the loop of exec,
    // so that the result is ready when exec resumes.
    done = true;
    endResult = result;
    impl->QDialog::done(result);
}

// The single way from the widgets to the handler. Code 0 is a click or a dialog key, other codes
// tell what a control reports. Enter arrives as id 1, Escape and the close box as id 2, with from
// null, so a handler must not use from unchecked.
void DialogHost::command(int32_t id, int32_t code, DialogControl* from)
{
    if (!handlers.command)
        return;
    try {
        handlers.command(id, code, from);
    } catch (const std::exception& e) {
        // A failing button is reported; the dialog and the program go on.
        if (handlers.failure)
            handlers.failure(e);
    }
}

} // namespace Platform
