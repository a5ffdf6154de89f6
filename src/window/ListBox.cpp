#include "window/ListBox.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <algorithm>
#include <unordered_map>

#include "platform/ui/TopWindow.h"
#include "resource/ResourceService.h"

namespace Window::ListBox {
namespace {

class ListWindow;

struct State {
    QPointer<ListWindow> list;
    bool open = false;
    const void* owner = nullptr;
    std::unordered_map<int32_t, std::function<void()>> functions;
    int32_t selected = -1;
};

State& shared()
{
    static State s;
    return s;
}

class ListWindow : public QListWidget {
public:
    ListWindow() : QListWidget(nullptr)
    {
        setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
        // A press outside closes the list and goes no further: no control under it sees it.
        setAttribute(Qt::WA_NoMouseReplay);
        setMouseTracking(true);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }

protected:
    bool event(QEvent* e) override
    {
        // A scroll area lets a wheel turn sent to itself rather than to its viewport go by
        // unhandled, and the toolkit sends the popup every turn while it is open.
        if (e->type() == QEvent::Wheel) {
            wheelEvent(static_cast<QWheelEvent*>(e));
            return true;
        }
        // So does a press outside the popup, which the toolkit sends to the popup itself: the
        // list would stay open over whatever the user clicked.
        if (e->type() == QEvent::MouseButtonPress) {
            mousePressEvent(static_cast<QMouseEvent*>(e));
            return true;
        }
        return QListWidget::event(e);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Escape) {
            ListBox::close();
            return;
        }
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            ListBox::choose();
            ListBox::close();
            return;
        }
        QListWidget::keyPressEvent(e);
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (QListWidgetItem* item = itemAt(e->position().toPoint()))
            setCurrentItem(item);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (!rect().contains(e->position().toPoint())) {
            // A press outside the popup, of any button: it closes, as the desktop closes popups.
            ListBox::close();
            return;
        }
        if (e->button() != Qt::LeftButton)
            return;
        if (QListWidgetItem* item = itemAt(e->position().toPoint()))
            setCurrentItem(item);
        ListBox::choose();
        if (!(e->modifiers() & Qt::ControlModifier))
            ListBox::close();
    }
    void mouseReleaseEvent(QMouseEvent*) override {}
    void wheelEvent(QWheelEvent* e) override
    {
        // The open popup takes every wheel turn; one outside it belongs to the control under
        // the pointer (the owner's button steps through the entries).
        if (!rect().contains(e->position().toPoint())) {
            Platform::wheelAt(static_cast<int>(e->globalPosition().x()), static_cast<int>(e->globalPosition().y()),
                e->angleDelta().y());
            return;
        }
        // Scrolls two items a turn without changing the selection.
        QScrollBar* bar = verticalScrollBar();
        bar->setValue(std::max(0, bar->value() + (e->angleDelta().y() <= 0 ? 2 : -2)));
    }
    void focusOutEvent(QFocusEvent* e) override
    {
        QListWidget::focusOutEvent(e);
        ListBox::close();
    }
    void hideEvent(QHideEvent* e) override
    {
        QListWidget::hideEvent(e);
        if (shared().open)
            ListBox::close();
    }
};

ListWindow& list()
{
    State& s = shared();
    if (!s.list) {
        s.list = new ListWindow();
        if (auto* resources = Resource::ResourceService::get()) {
            const auto& format = resources->font(Resource::ResourceService::kFontControl);
            QFont font(QString::fromStdU16String(format.getName()));
            font.setPixelSize(std::max(1, static_cast<int>(format.getSize())));
            s.list->setFont(font);
        }
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { delete shared().list.data(); });
    }
    return *s.list;
}

} // namespace

void initialize()
{
    list();
    close();
    shared().selected = -1;
}

void addItem(const std::u16string& text, std::function<void()> function, bool selected)
{
    ListWindow& l = list();
    // Names from files and plugins: shown as they are.
    l.addItem(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
    const int32_t index = l.count() - 1;
    shared().functions[index] = std::move(function);
    if (selected)
        shared().selected = index;
}

int32_t listHeight(int32_t n, int32_t itemHeight, int32_t mainHeight)
{
    const int64_t limit = std::max<int64_t>(mainHeight / 4, 256);
    return static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(n) * itemHeight, limit)) + 4;
}

void show(Platform::TopWindow* window, int32_t x, int32_t y, int32_t width, int32_t anchorHeight, const void* ownerObject)
{
    State& s = shared();
    if (s.open)
        return;
    ListWindow& l = list();
    s.open = true;
    s.owner = ownerObject;
    int sx = x, sy = y;
    if (window)
        window->clientToScreen(sx, sy);
    const int itemHeight = l.count() > 0 ? std::max(1, l.sizeHintForRow(0)) : 16;
    const QWidget* main = Platform::mainWidget();
    const int height = listHeight(l.count(), itemHeight, main ? main->height() : 0);
    int bottom = 0;
    for (const QScreen* screen : QGuiApplication::screens())
        bottom = std::max(bottom, screen->geometry().y() + screen->geometry().height());
    const int top = sy + anchorHeight + height > bottom ? sy - height : sy + anchorHeight;
    l.setGeometry(sx, top, width, height);
    if (s.selected >= 0 && s.selected < l.count()) {
        l.setCurrentRow(s.selected);
        l.scrollToItem(l.item(s.selected), QAbstractItemView::PositionAtTop);
    }
    l.show();
    l.setFocus();
}

void close()
{
    State& s = shared();
    if (!s.open)
        return;
    s.open = false;
    if (s.list) {
        s.list->hide();
        s.list->clear();
    }
    s.functions.clear();
    s.selected = 0;
    // The list took the release of the press that opened it (the opener keeps that press while
    // the list is open, and with it the wheel turns over it): the press ends with the list, or
    // the opener would take the next click as its own and let it go by.
    Platform::releaseCaptures();
}

void choose()
{
    State& s = shared();
    if (!s.open || !s.list)
        return;
    const int32_t row = s.list->currentRow();
    if (row < 0)
        return;
    auto it = s.functions.find(row);
    if (it == s.functions.end() || !it->second)
        return;
    // A copy: the function may close or refill the list, which frees the stored one.
    std::function<void()> run = it->second;
    run();
}

void step(int32_t delta)
{
    State& s = shared();
    if (!s.open || !s.list || s.list->count() == 0)
        return;
    const int32_t current = s.list->currentRow();
    const int32_t next = std::clamp(current < 0 ? delta - 1 : current + delta, 0, s.list->count() - 1);
    s.list->setCurrentRow(next);
    choose();
}

bool isOpen() { return shared().open; }
const void* owner() { return shared().owner; }
int32_t count() { return shared().list ? shared().list->count() : 0; }
int32_t selection() { return shared().list ? shared().list->currentRow() : -1; }
QListWidget* widget() { return shared().list; }

} // namespace Window::ListBox
