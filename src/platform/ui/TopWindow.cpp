#include "platform/ui/TopWindow.h"

#include <QApplication>
#include <QChildEvent>
#include <QCloseEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QUrl>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QInputMethod>
#include <cmath>
#include <optional>
#include <algorithm>
#include <utility>

#include "platform/draw/QtDraw.h"
#include "platform/ui/Application.h"
#include "platform/ui/Cursors.h"
#include "platform/ui/KeyMap.h"
#include "platform/ui/PopupMenu.h"

namespace Platform {
namespace {

QWidget* currentMain = nullptr;
constexpr int kHoverTime = 400;   // ms the pointer rests before a hover
constexpr int kFrameBorder = 4;   // grip of the program's own border on frameless windows
constexpr int kActivationSlack = 4; // pixels a press may lie from where the pointer was when
                                    // the desktop activated the window

QString toQString(const std::u16string& s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

void noteModifiers(Qt::KeyboardModifiers m)
{
    noteKey(VirtualKey::kShift, m & Qt::ShiftModifier);
    noteKey(VirtualKey::kControl, m & Qt::ControlModifier);
    noteKey(VirtualKey::kMenu, m & Qt::AltModifier);
}

// Which window of the program had the keyboard before the newest change, as the toolkit
// reports the changes. Only compared, never used: the windows may be gone.
struct FocusHistory {
    const QWindow* now = nullptr;
    bool hadBefore = false;
    bool hasNow = false;
};

FocusHistory& focusHistory()
{
    static FocusHistory history;
    static const bool watching = [] {
        if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            history.now = QGuiApplication::focusWindow();
            history.hasNow = history.now != nullptr;
            QObject::connect(app, &QGuiApplication::focusWindowChanged, [](QWindow* window) {
                history.hadBefore = history.hasNow;
                history.hasNow = window != nullptr;
                history.now = window;
            });
        }
        return true;
    }();
    (void)watching;
    return history;
}

// Whether the window's activation moved the keyboard from another window of the program (the
// main window brought forward after a box, a click from one pane's window into another's)
// rather than bringing the program back from another program. The toolkit may tell of the
// change before or after the window hears of its activation.
bool activatedFromOwnWindow(const QWindow* activated)
{
    const FocusHistory& h = focusHistory();
    return h.now == activated ? h.hadBefore : h.hasNow && h.now != activated;
}

uint32_t virtualKeyOf(const QKeyEvent* e)
{
    const KeyboardLayout layout = keyboardLayout();
    if (e->nativeScanCode() != 0) {
        if (uint32_t key = virtualKeyFromKeyCode(e->nativeScanCode(), layout))
            return key;
    }
    return virtualKeyFromSymbol(e->key(), e->modifiers() & Qt::KeypadModifier, layout);
}

} // namespace

class TopWidget;

struct TopWindow::Impl {
    TopWindow::Handlers handlers;
    TopWindow::Style style = TopWindow::Style::Main;
    QPointer<TopWidget> widget;
    Canvas buffer{1, 1, CanvasFormat::Bgra8};
    bool destroyedNotified = false;
    bool captured = false;
    bool trackingLeave = false;
    bool trackingHover = false;
    bool needsPaint = true;
    bool painting = false;
    // The activation already given to the program with the press that asks for it.
    bool activationAnnounced = false;
    // The program asked for the next activation (showing the window, bringing it up).
    bool activationAsked = false;
    // The desktop activated the window without the program asking, the pointer resting at
    // activationPoint: the press that follows there is the click that brought it forward.
    bool pointerActivation = false;
    QPoint activationPoint;
    QTimer hoverTimer;
    // Alt keys already given to the program by the shortcut check before the menu bar.
    uint32_t altKeyTaken = 0;
    // The composition under way and what the input method is told about the focused field.
    QString preedit;
    TopWindow::InputMethodState ime;
    bool altKeyConsumed = false;
    // The menu bar over the client area (the main window's), and its height.
    QPointer<QMenuBar> menuBar;
    int top = 0;
    // Alt went down and came up with no other key between: the menu bar takes the keyboard.
    bool altAlone = false;
    // The newest queued repeat of a held key, delivered once at the next turn.
    bool repeatQueued = false;
    uint32_t repeatKey = 0;
    QString repeatText;
    bool repeatAlt = false;
    // The outer size asked for before the desktop framed the window: the client area gets
    // what the frame leaves of it once the frame is known.
    std::optional<QSize> outerSize;

    // Input is a user's action: a failure in what it started is shown and the program goes
    // on. The press it was part of ends there (the window lets go of the pointer, so the next
    // click goes where it points, not to what the failed press held).
    bool send(const InputMessage& m)
    {
        bool consumed = false;
        if (handlers.input)
            userActionCall([&] { consumed = handlers.input(m); }, [&] { loseCapture(); });
        return consumed;
    }
    void notifyDestroyed()
    {
        if (destroyedNotified)
            return;
        destroyedNotified = true;
        if (handlers.destroyed)
            guardedCall(handlers.destroyed);
    }
    void loseCapture()
    {
        if (!captured)
            return;
        captured = false;
        InputMessage m;
        m.kind = InputKind::CaptureChanged;
        send(m);
    }
    void deliverKey(uint32_t key, const QString& text, bool alt);
    // The menu bar takes the keyboard with its first menu open; false without a bar.
    bool openMenuBar()
    {
        if (!menuBar || menuBar->actions().isEmpty())
            return false;
        menuBar->setActiveAction(menuBar->actions().first());
        return true;
    }
};

class TopWidget : public QWidget {
public:
    TopWidget(TopWindow::Impl& impl, QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags), impl(impl)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        setContextMenuPolicy(Qt::NoContextMenu);
        // The focused text field switches the input method on (setInputMethodState).
        setAttribute(Qt::WA_InputMethodEnabled, false);
        setAcceptDrops(true);
    }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::ShortcutOverride) {
            // Alt shortcuts of the program come before the menu bar's mnemonics.
            auto* k = static_cast<QKeyEvent*>(e);
            noteModifiers(k->modifiers());
            const uint32_t key = virtualKeyOf(k);
            if ((k->modifiers() & Qt::AltModifier) && key != VirtualKey::kMenu && key != 0 && !k->isAutoRepeat()) {
                // The shortcut check may come twice before the key itself arrives.
                if (impl.altKeyTaken != key) {
                    InputMessage m;
                    m.kind = InputKind::SysKeyDown;
                    m.key = key;
                    impl.altKeyTaken = key;
                    impl.altKeyConsumed = impl.send(m);
                }
                if (impl.altKeyConsumed) {
                    e->accept();
                    return true;
                }
            }
        }
        return QWidget::event(e);
    }

    // Tab and Shift+Tab belong to the program: its shortcut table and its own fields' focus
    // order. Qt would otherwise spend them moving focus between the pane widgets it hosts.
    bool focusNextPrevChild(bool) override { return false; }

    void paintEvent(QPaintEvent*) override
    {
        if (impl.needsPaint && impl.handlers.paint) {
            impl.needsPaint = false;
            impl.painting = true;
            guardedCall(impl.handlers.paint);
            impl.painting = false;
        }
        QPainter p(this);
        p.drawImage(0, impl.top, impl.buffer.impl().image);
    }

    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        if (impl.menuBar)
            impl.menuBar->setGeometry(0, 0, width(), impl.top);
        const int w = std::max(1, width()), h = std::max(1, height() - impl.top);
        if (impl.buffer.width() != w || impl.buffer.height() != h) {
            impl.buffer = Canvas(w, h, CanvasFormat::Bgra8);
            impl.buffer.clear({0, 0, 0, 1});
        }
        if (impl.handlers.resized)
            guardedCall([&] { impl.handlers.resized(width(), height() - impl.top); });
        reportPlacement();
    }

    void moveEvent(QMoveEvent* e) override
    {
        QWidget::moveEvent(e);
        fitToFrame();
        reportPlacement();
    }

    void changeEvent(QEvent* e) override
    {
        QWidget::changeEvent(e);
        if (e->type() == QEvent::WindowStateChange) {
            fitToFrame();
            reportPlacement();
        }
        if (e->type() == QEvent::ActivationChange) {
            const bool active = isActiveWindow();
            const bool announced = std::exchange(impl.activationAnnounced, false);
            // Where a window manager activates a window on a press, the activation comes
            // before the press; the pointer has not moved since.
            const bool asked = std::exchange(impl.activationAsked, false);
            // Only a click that brings the program back from another program is the click
            // of coming back: one from another window of the program acts as any click does
            // (the button pressed last before a box asked again once the box is gone).
            impl.pointerActivation = active && !announced && !asked && !activatedFromOwnWindow(windowHandle());
            if (impl.pointerActivation)
                impl.activationPoint = QCursor::pos();
            if (active && announced)
                return;
            InputMessage m;
            m.kind = active ? InputKind::Activate : InputKind::Deactivate;
            if (!active)
                impl.loseCapture();
            impl.send(m);
        }
    }

    void closeEvent(QCloseEvent* e) override
    {
        e->ignore();
        bool accept = true;
        // A close that failed leaves the window as it was.
        if (impl.handlers.closeRequested && !userActionCall([&] { accept = impl.handlers.closeRequested(); }))
            accept = false;
        if (accept && !hasLoopException()) {
            hide();
            impl.notifyDestroyed();
        }
    }

    void mouseMoveEvent(QMouseEvent* e) override
    {
        noteModifiers(e->modifiers());
        if (impl.pointerActivation
            && (e->globalPosition().toPoint() - impl.activationPoint).manhattanLength() > kActivationSlack)
            impl.pointerActivation = false;
        if (impl.trackingHover)
            impl.hoverTimer.start(kHoverTime);
        impl.send(mouseMessage(InputKind::MouseMove, e));
    }

    void mousePressEvent(QMouseEvent* e) override { press(e); }
    // A second press soon after the first is still a press: the program tells double
    // clicks itself (same point, within the double-click time).
    void mouseDoubleClickEvent(QMouseEvent* e) override { press(e); }

    void mouseReleaseEvent(QMouseEvent* e) override
    {
        noteModifiers(e->modifiers());
        if (e->button() == Qt::LeftButton) {
            impl.send(mouseMessage(InputKind::LButtonUp, e));
            impl.loseCapture();
        } else if (e->button() == Qt::RightButton) {
            const bool consumed = impl.send(mouseMessage(InputKind::RButtonUp, e));
            impl.loseCapture();
            if (!consumed) {
                InputMessage m = mouseMessage(InputKind::ContextMenu, e);
                impl.send(m);
            }
        }
    }

    void wheelEvent(QWheelEvent* e) override
    {
        wheel(e->position(), e->globalPosition(), e->angleDelta().y(), e->modifiers());
        e->accept();
    }

public:
    // One wheel turn at a point of this window (local and desktop coordinates): the program's
    // MouseWheel. Also the way in for a turn that an open popup took but that belongs here.
    void wheel(QPointF position, QPointF global, int angle, Qt::KeyboardModifiers modifiers)
    {
        noteModifiers(modifiers);
        InputMessage m;
        m.kind = InputKind::MouseWheel;
        m.x = static_cast<int32_t>(position.x());
        m.y = static_cast<int32_t>(position.y()) - impl.top;
        m.screenX = static_cast<int32_t>(global.x());
        m.screenY = static_cast<int32_t>(global.y());
        // Computed in 64 bits and handed on in steps that fit the 16-bit delta, so a fast
        // or high-resolution wheel never wraps around to the other direction.
        int64_t rest = angle;
        while (rest != 0) {
            const int64_t step = std::clamp<int64_t>(rest, -32767, 32767);
            m.wheelDelta = static_cast<int16_t>(step);
            impl.send(m);
            rest -= step;
        }
    }

protected:
    void leaveEvent(QEvent* e) override
    {
        QWidget::leaveEvent(e);
        pointerLeft();
    }

    // A child widget (the menu bar, a file list) takes the pointer without a leave of this
    // window: Qt sends none to a parent. Its enter is the program's leave all the same, or a
    // tip shown until the next move would stay while the pointer moves over that child.
    void childEvent(QChildEvent* e) override
    {
        QWidget::childEvent(e);
        if (e->added() && e->child()->isWidgetType())
            e->child()->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Enter && watched->parent() == this)
            pointerLeft();
        return QWidget::eventFilter(watched, e);
    }

    void pointerLeft()
    {
        impl.hoverTimer.stop();
        if (impl.trackingLeave && !impl.captured) {
            impl.trackingLeave = impl.trackingHover = false;
            InputMessage m;
            m.kind = InputKind::MouseLeave;
            impl.send(m);
        }
    }

    void keyPressEvent(QKeyEvent* e) override
    {
        noteModifiers(e->modifiers());
        impl.pointerActivation = false;
        impl.altAlone = e->key() == Qt::Key_Alt && !e->isAutoRepeat();
        if (e->key() == Qt::Key_F10 && e->modifiers() == Qt::NoModifier && impl.openMenuBar())
            return;
        const uint32_t key = virtualKeyOf(e);
        noteKey(key, true);
        const bool alt = e->modifiers() & Qt::AltModifier;
        if (e->isAutoRepeat()) {
            // Repeats that queued up behind a slow handler arrive once, as the newest.
            impl.repeatKey = key;
            impl.repeatText = e->text();
            impl.repeatAlt = alt;
            if (!impl.repeatQueued) {
                impl.repeatQueued = true;
                QTimer::singleShot(0, this, [this] {
                    impl.repeatQueued = false;
                    impl.deliverKey(impl.repeatKey, impl.repeatText, impl.repeatAlt);
                });
            }
            return;
        }
        impl.deliverKey(key, e->text(), alt);
    }

    void keyReleaseEvent(QKeyEvent* e) override
    {
        noteModifiers(e->modifiers());
        if (e->isAutoRepeat())
            return;
        if (e->key() == Qt::Key_Alt && impl.altAlone) {
            impl.altAlone = false;
            impl.openMenuBar();
        }
        const uint32_t key = virtualKeyOf(e);
        noteKey(key, false);
        InputMessage m;
        m.kind = InputKind::KeyUp;
        m.key = key;
        impl.send(m);
    }

    void inputMethodEvent(QInputMethodEvent* e) override
    {
        auto message = [](InputKind kind, const QString& text) {
            InputMessage m;
            m.kind = kind;
            m.text.assign(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
            return m;
        };
        // The commit ends the composition it came from, so it goes before the new preedit.
        if (!e->commitString().isEmpty())
            impl.send(message(InputKind::ImeString, e->commitString()));
        if (e->preeditString() != impl.preedit) {
            impl.preedit = e->preeditString();
            impl.send(message(InputKind::ImePreedit, impl.preedit));
        }
        e->accept();
    }

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override
    {
        const TopWindow::InputMethodState& s = impl.ime;
        switch (query) {
        case Qt::ImEnabled:
            return s.enabled;
        case Qt::ImCursorRectangle:
            return QRect(s.caretX, s.caretY + impl.top, 1, s.caretHeight);
        case Qt::ImFont: {
            QFont font(QString::fromUtf16(s.family.data(), static_cast<qsizetype>(s.family.size())));
            if (s.pixelSize > 0.0f)
                font.setPixelSize(std::max(1, static_cast<int>(std::lround(s.pixelSize))));
            return font;
        }
        default:
            return QWidget::inputMethodQuery(query);
        }
    }

    // A drag of files is taken into the window wherever it enters, over a part that takes
    // no file too (the ruler, a header, a scroll bar): Qt gives a window that refused the
    // entry nothing more of that drag. Each move then asks the control under the pointer.
    void dragEnterEvent(QDragEnterEvent* e) override
    {
        fileDrag(e, InputKind::FileDragOver);
        if (!e->isAccepted() && !localFiles(e).empty()) {
            e->setDropAction(Qt::IgnoreAction);
            e->accept();
        }
    }
    void dragMoveEvent(QDragMoveEvent* e) override { fileDrag(e, InputKind::FileDragOver); }
    void dropEvent(QDropEvent* e) override { fileDrag(e, InputKind::FileDrop); }
    void dragLeaveEvent(QDragLeaveEvent*) override
    {
        InputMessage m;
        m.kind = InputKind::FileDragLeave;
        impl.send(m);
    }

    void focusOutEvent(QFocusEvent* e) override
    {
        QWidget::focusOutEvent(e);
        // A popup menu holds the keyboard only while it is open: the control with the focus
        // keeps it, and its selection, for the command chosen there to act on.
        if (e->reason() == Qt::PopupFocusReason)
            return;
        InputMessage m;
        m.kind = InputKind::KillFocus;
        impl.send(m);
    }

private:
    InputMessage mouseMessage(InputKind kind, const QMouseEvent* e) const
    {
        InputMessage m;
        m.kind = kind;
        m.x = static_cast<int32_t>(e->position().x());
        m.y = static_cast<int32_t>(e->position().y()) - impl.top;
        m.screenX = static_cast<int32_t>(e->globalPosition().x());
        m.screenY = static_cast<int32_t>(e->globalPosition().y());
        return m;
    }

    // Only files of this machine, by their absolute path; nothing is fetched, and an entry
    // without a name is left out.
    static std::vector<std::u16string> localFiles(const QDropEvent* e)
    {
        std::vector<std::u16string> files;
        if (e->mimeData())
            for (const QUrl& url : e->mimeData()->urls()) {
                if (!url.isLocalFile() || url.toLocalFile().isEmpty())
                    continue;
                const QString path = QFileInfo(url.toLocalFile()).absoluteFilePath();
                files.emplace_back(reinterpret_cast<const char16_t*>(path.utf16()), static_cast<size_t>(path.size()));
            }
        return files;
    }

    void fileDrag(QDropEvent* e, InputKind kind)
    {
        InputMessage m;
        m.kind = kind;
        m.x = static_cast<int32_t>(e->position().x());
        m.y = static_cast<int32_t>(e->position().y()) - impl.top;
        m.files = localFiles(e);
        bool accepted = false;
        m.accepted = &accepted;
        if (!m.files.empty())
            impl.send(m);
        if (accepted) {
            e->setDropAction(Qt::CopyAction);
            e->accept();
        } else {
            e->ignore();
        }
    }

    Qt::Edges borderEdges(const QPoint& p) const
    {
        Qt::Edges edges;
        if (p.x() < kFrameBorder)
            edges |= Qt::LeftEdge;
        if (p.x() >= width() - kFrameBorder)
            edges |= Qt::RightEdge;
        if (p.y() < kFrameBorder)
            edges |= Qt::TopEdge;
        if (p.y() >= height() - kFrameBorder)
            edges |= Qt::BottomEdge;
        return edges;
    }

    void press(QMouseEvent* e)
    {
        noteModifiers(e->modifiers());
        // Alt held through a click (Alt + left click as a right click) is not a menu request.
        impl.altAlone = false;
        if (impl.style == TopWindow::Style::Frameless && e->button() == Qt::LeftButton && windowHandle()) {
            // The program's own border sizes the window.
            const Qt::Edges edges = borderEdges(e->position().toPoint());
            if (edges && windowHandle()->startSystemResize(edges))
                return;
        }
        const bool activating = std::exchange(impl.pointerActivation, false)
            && (e->globalPosition().toPoint() - impl.activationPoint).manhattanLength() <= kActivationSlack;
        announceActivation();
        // The program decides whether the click that brought the window forward also acts.
        if (activating && (e->button() == Qt::LeftButton || e->button() == Qt::RightButton)
            && impl.send(mouseMessage(InputKind::MouseActivate, e)))
            return;
        if (e->button() == Qt::LeftButton)
            impl.send(mouseMessage(InputKind::LButtonDown, e));
        else if (e->button() == Qt::RightButton)
            impl.send(mouseMessage(InputKind::RButtonDown, e));
    }

    // Where a window manager activates a window on a press, the activation comes before the
    // press; without one (a bare X server) X activates the window only after the press that
    // asked for it. The program hears of it first either way, and once: a late activation
    // would end what the press began (the selection held while Ctrl may follow, its drag).
    void announceActivation()
    {
        if (isActiveWindow() || impl.activationAnnounced || (windowFlags() & Qt::WindowDoesNotAcceptFocus))
            return;
        impl.activationAnnounced = true;
        InputMessage m;
        m.kind = InputKind::Activate;
        impl.send(m);
    }

    // The desktop tells the frame only once it has put the window on the screen (on X11 with
    // the move that the reparenting brings); until then the client area had the whole outer
    // size. A maximised window keeps the request for its normal state.
    void fitToFrame()
    {
        if (!impl.outerSize || !windowHandle() || isMaximized() || isMinimized() || isFullScreen())
            return;
        const QMargins m = windowHandle()->frameMargins();
        if (m.isNull())
            return;
        const QSize outer = *impl.outerSize;
        impl.outerSize.reset();
        resize(std::max(1, outer.width() - m.left() - m.right()), std::max(1, outer.height() - m.top() - m.bottom()));
    }

    void reportPlacement()
    {
        if (!impl.handlers.placementChanged || !isVisible() || isMinimized())
            return;
        TopWindow::Geometry g;
        g.maximized = isMaximized();
        if (!g.maximized) {
            const QRect r = frameGeometry();
            g.x = r.x();
            g.y = r.y();
            g.width = r.width();
            g.height = r.height();
        }
        guardedCall([&] { impl.handlers.placementChanged(g); });
    }

public:
    TopWindow::Impl& impl;
};

void TopWindow::Impl::deliverKey(uint32_t key, const QString& text, bool alt)
{
    InputMessage m;
    m.key = key;
    if (alt) {
        // Already given to the program before the menu bar looked at it.
        const bool taken = altKeyTaken == key;
        altKeyTaken = 0;
        if (!taken) {
            m.kind = InputKind::SysKeyDown;
            send(m);
        }
    } else {
        m.kind = InputKind::KeyDown;
        send(m);
    }
    for (QChar c : text) {
        InputMessage ch;
        ch.kind = alt ? InputKind::SysChar : InputKind::Char;
        ch.character = c.unicode();
        send(ch);
    }
}

TopWindow::TopWindow(const std::u16string& title, const Geometry& geometry, Style style, Handlers handlers,
    TopWindow* owner)
    : impl(std::make_unique<Impl>())
{
    impl->handlers = std::move(handlers);
    impl->style = style;
    // A floating window belongs to the main window: the desktop keeps it above its owner and
    // knows it as the owner's (on X11 the owned type is what sets WM_TRANSIENT_FOR).
    Qt::WindowFlags flags = owner ? Qt::Dialog : Qt::Window;
    if (style == Style::Floating)
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
            Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;
    if (style == Style::Frameless)
        flags |= Qt::FramelessWindowHint;
    QWidget* parent = owner ? owner->widget() : nullptr;
    impl->widget = new TopWidget(*impl, parent, flags);
    impl->widget->setWindowTitle(toQString(title));
    impl->widget->setMinimumSize(style == Style::Main ? 256 : 128, style == Style::Main ? 256 : 128);
    // The focus changes are followed from the first window on.
    focusHistory();
    impl->hoverTimer.setSingleShot(true);
    QObject::connect(&impl->hoverTimer, &QTimer::timeout, [i = impl.get()] {
        if (!i->trackingHover)
            return;
        i->trackingHover = false;
        InputMessage m;
        m.kind = InputKind::MouseHover;
        i->send(m);
    });
    setGeometry(geometry);
    if (style == Style::Main)
        currentMain = impl->widget;
}

TopWindow::~TopWindow()
{
    if (currentMain == impl->widget)
        currentMain = nullptr;
    // The owner is going: the destroyed handler does not run any more.
    impl->destroyedNotified = true;
    impl->hoverTimer.stop();
    delete impl->widget.data();
}

void TopWindow::show(bool maximized)
{
    if (!impl->widget)
        return;
    impl->needsPaint = true;
    impl->activationAsked = !impl->widget->isActiveWindow();
    if (maximized)
        impl->widget->showMaximized();
    else
        impl->widget->show();
}

void TopWindow::hide()
{
    if (impl->widget)
        impl->widget->hide();
}

void TopWindow::setTitle(const std::u16string& title)
{
    if (impl->widget)
        impl->widget->setWindowTitle(toQString(title));
}

bool TopWindow::isVisible() const { return impl->widget && impl->widget->isVisible(); }
bool TopWindow::isMaximized() const { return impl->widget && impl->widget->isMaximized(); }

void TopWindow::requestClose()
{
    if (impl->widget && !impl->destroyedNotified)
        impl->widget->close();
}

void TopWindow::destroy()
{
    if (impl->widget)
        impl->widget->hide();
    impl->notifyDestroyed();
}

bool TopWindow::isDestroyed() const { return !impl->widget || impl->destroyedNotified; }
bool TopWindow::isEnabled() const { return impl->widget && impl->widget->isEnabled(); }

void TopWindow::setEnabled(bool enabled)
{
    if (impl->widget)
        impl->widget->setEnabled(enabled);
}

void TopWindow::bringToFront()
{
    if (impl->widget) {
        impl->activationAsked = !impl->widget->isActiveWindow();
        impl->widget->raise();
        impl->widget->activateWindow();
    }
}

bool TopWindow::isActive() const { return impl->widget && impl->widget->isActiveWindow(); }

Canvas& TopWindow::backBuffer() { return impl->buffer; }
int TopWindow::clientWidth() const { return impl->widget ? impl->widget->width() : 0; }
int TopWindow::clientHeight() const { return impl->widget ? impl->widget->height() - impl->top : 0; }

void TopWindow::present()
{
    if (impl->widget && !impl->painting)
        impl->widget->update();
}

void TopWindow::invalidate()
{
    impl->needsPaint = true;
    if (impl->widget)
        impl->widget->update();
}

TopWindow::Geometry TopWindow::geometry() const
{
    Geometry g;
    if (!impl->widget)
        return g;
    const QRect r = impl->widget->frameGeometry();
    g = {r.x(), r.y(), r.width(), r.height(), impl->widget->isMaximized()};
    return g;
}

void TopWindow::setGeometry(const Geometry& g)
{
    QWidget* w = impl->widget;
    if (!w)
        return;
    // The geometry is the outer rectangle, frame included. A window not yet made on the
    // desktop is placed by its frame's corner (the desktop puts the frame there); a window
    // that exists is placed by its client area, the frame being known by then.
    const QMargins m = w->windowHandle() ? w->windowHandle()->frameMargins() : QMargins();
    if (w->testAttribute(Qt::WA_WState_Created))
        w->move(g.x + m.left(), g.y + m.top());
    else
        w->move(g.x, g.y);
    w->resize(std::max(1, g.width - m.left() - m.right()), std::max(1, g.height - m.top() - m.bottom()));
    if (m.isNull())
        impl->outerSize = QSize(g.width, g.height);
    else
        impl->outerSize.reset();
}

bool TopWindow::isUnderPointer() const
{
    return impl->widget && impl->widget->isVisible() && QApplication::topLevelAt(QCursor::pos()) == impl->widget;
}

void TopWindow::clientToScreen(int& x, int& y) const
{
    if (!impl->widget)
        return;
    const QPoint p = impl->widget->mapToGlobal(QPoint(x, y + impl->top));
    x = p.x();
    y = p.y();
}

void TopWindow::screenToClient(int& x, int& y) const
{
    if (!impl->widget)
        return;
    const QPoint p = impl->widget->mapFromGlobal(QPoint(x, y));
    x = p.x();
    y = p.y() - impl->top;
}

void TopWindow::setCapture() { impl->captured = true; }
void TopWindow::releaseCapture() { impl->loseCapture(); }
bool TopWindow::hasCapture() const { return impl->captured; }

void TopWindow::trackMouse()
{
    impl->trackingLeave = impl->trackingHover = true;
    impl->hoverTimer.start(kHoverTime);
}

void TopWindow::cancelTracking()
{
    impl->trackingLeave = impl->trackingHover = false;
    impl->hoverTimer.stop();
}

void TopWindow::cancelHover()
{
    impl->trackingHover = false;
    impl->hoverTimer.stop();
}

void TopWindow::setCursor(CursorShape shape)
{
    if (impl->widget)
        impl->widget->setCursor(cursorOf(shape));
}

void TopWindow::takeFocus()
{
    if (impl->widget && !impl->widget->hasFocus())
        impl->widget->setFocus(Qt::OtherFocusReason);
}

void TopWindow::showWindowMenu(const WindowMenuTexts& texts, int screenX, int screenY)
{
    if (!impl->widget)
        return;
    // The window's own menu, run as every popup menu is; it belongs to this window.
    runPopup(screenX, screenY, [&](QWidget*) -> std::function<void()> {
        QMenu menu(impl->widget);
        QAction* dock = menu.addAction(toQString(texts.dock));
        menu.addSeparator();
        QAction* move = menu.addAction(toQString(texts.move));
        menu.addAction(toQString(texts.size));
        const QAction* chosen = menu.exec(QPoint(screenX, screenY));
        Impl* state = impl.get();
        if (!state->widget || !chosen)
            return {};
        if (chosen == dock)
            return [state] {
                if (state->handlers.dockRequested)
                    state->handlers.dockRequested();
            };
        if (chosen == move)
            return [state] {
                if (state->widget && state->widget->windowHandle())
                    state->widget->windowHandle()->startSystemMove();
            };
        // The size entry.
        return [state] {
            if (state->widget && state->widget->windowHandle())
                state->widget->windowHandle()->startSystemResize(Qt::RightEdge | Qt::BottomEdge);
        };
    });
}

void TopWindow::setMenuBar(QMenuBar* bar)
{
    if (!impl->widget)
        return;
    impl->menuBar = bar;
    if (bar) {
        bar->setParent(impl->widget);
        bar->setNativeMenuBar(false);
        impl->top = bar->sizeHint().height();
        bar->setGeometry(0, 0, impl->widget->width(), impl->top);
        bar->show();
        // A bar that goes away gives the whole window back to the client area.
        Impl* state = impl.get();
        QObject::connect(bar, &QObject::destroyed, impl->widget, [state] {
            state->top = 0;
            if (state->widget) {
                QResizeEvent resize(state->widget->size(), state->widget->size());
                QCoreApplication::sendEvent(state->widget, &resize);
            }
        });
    } else {
        impl->top = 0;
    }
    // The client area is what is below the bar.
    QResizeEvent resize(impl->widget->size(), impl->widget->size());
    QCoreApplication::sendEvent(impl->widget, &resize);
    invalidate();
}

int TopWindow::menuBarHeight() const { return impl->top; }

bool TopWindow::startSystemMove()
{
    return impl->widget && impl->widget->windowHandle() && impl->widget->windowHandle()->startSystemMove();
}

void TopWindow::setInputMethodState(const InputMethodState& state)
{
    impl->ime = state;
    if (!impl->widget)
        return;
    impl->widget->setAttribute(Qt::WA_InputMethodEnabled, state.enabled);
    if (!state.enabled)
        impl->preedit.clear();
    if (impl->widget->hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImEnabled | Qt::ImCursorRectangle | Qt::ImFont);
}

const TopWindow::InputMethodState& TopWindow::inputMethodState() const { return impl->ime; }

QWidget* TopWindow::widget() const { return impl->widget; }

QWidget* mainWidget() { return currentMain; }

QWidget* modalOwner()
{
    if (QApplication::instance())
        if (QWidget* modal = QApplication::activeModalWidget())
            return modal;
    return currentMain;
}

void releaseCaptures()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* top = dynamic_cast<TopWidget*>(w))
            top->impl.loseCapture();
}

bool wheelAt(int screenX, int screenY, int angle)
{
    const QPointF global(screenX, screenY);
    for (QWidget* w = QApplication::widgetAt(screenX, screenY); w; w = w->parentWidget()) {
        if (auto* top = dynamic_cast<TopWidget*>(w)) {
            top->wheel(top->mapFromGlobal(global), global, angle, QGuiApplication::keyboardModifiers());
            return true;
        }
    }
    return false;
}

} // namespace Platform
