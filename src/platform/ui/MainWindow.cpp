/*
 * Shows the top-level window as a Qt widget with a plain background and a footer painted at its
 * bottom, and turns Qt's events into calls of the owner's handlers. MainWindow keeps the handlers
 * in its Impl and the widget refers to them there, so events go from the widget through
 * guardedCall to the owner. The end of the window is a flag, not a deletion: closing or destroy()
 * reports it once, while the widget object lives on until the MainWindow destructor.
 */
#include "platform/ui/MainWindow.h"

#include <QCloseEvent>
#include <QMoveEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWidget>

#include "platform/ui/Application.h"

namespace Platform {
namespace {

QWidget* currentMain = nullptr;

QString toQString(const std::u16string& s)
{
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

class MainWidget : public QWidget {
public:
    explicit MainWidget(MainWindow::Handlers& h) : handlers(h)
    {
        // Qt then skips erasing the background, so paintEvent must cover the whole widget itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMinimumSize(256, 256);
    }

    QString footerText, footerDetail;
    float footerProgress = 0.0f;
    int footerHeight = 24;

protected:
    void closeEvent(QCloseEvent* e) override
    {
        bool accept = true;
        if (handlers.closeRequested)
            guardedCall([&] { accept = handlers.closeRequested(); });
        if (accept && !hasLoopException())
            e->accept();
        else
            e->ignore();
        if (accept)
            notifyDestroyed();
    }

    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        if (handlers.resized)
            guardedCall([&] { handlers.resized(e->size().width(), e->size().height()); });
        reportPlacement();
    }

    void moveEvent(QMoveEvent* e) override
    {
        QWidget::moveEvent(e);
        reportPlacement();
    }

    void changeEvent(QEvent* e) override
    {
        QWidget::changeEvent(e);
        if (e->type() == QEvent::WindowStateChange)
            reportPlacement();
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QRect all = rect();
        p.fillRect(all, QColor(0x30, 0x30, 0x30));
        const QRect footer(0, all.height() - footerHeight, all.width(), footerHeight);
        p.fillRect(footer, QColor(0x20, 0x20, 0x20));
        if (footerProgress > 0.0f) {
            QRect bar = footer;
            // The cap at 1 keeps the bar inside the footer: 0.25 of a footer 1280 wide gives 320,
            // and 1.5 gives the full 1280.
            bar.setWidth(static_cast<int>(footer.width() * std::min(1.0f, footerProgress)));
            p.fillRect(bar, QColor(0x30, 0x50, 0x80));
        }
        p.setPen(QColor(0xE0, 0xE0, 0xE0));
        QString text = footerText;
        if (!footerDetail.isEmpty())
            text += QStringLiteral("  ") + footerDetail;
        p.drawText(footer.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
    }

public:
    // Runs the destroyed handler at most once, whichever of closeEvent and destroy() comes first.
    // The flag is set before the call, so a handler that leads back here returns at once.
    void notifyDestroyed()
    {
        if (destroyedNotified)
            return;
        destroyedNotified = true;
        if (handlers.destroyed)
            guardedCall(handlers.destroyed);
    }
    bool destroyedNotified = false;

private:
    void reportPlacement()
    {
        // Move and resize events can also come while the window is hidden or minimised; those are
        // not reported.
        if (!handlers.placementChanged || !isVisible() || isMinimized())
            return;
        MainWindow::Geometry g;
        g.maximized = isMaximized();
        // When maximised, only the flag counts: position and size keep Geometry's defaults (0, 0,
        // 1280, 720), so a handler must not take them for real ones.
        if (!g.maximized) {
            const QRect r = frameGeometry();
            g.x = r.x();
            g.y = r.y();
            g.width = r.width();
            g.height = r.height();
        }
        guardedCall([&] { handlers.placementChanged(g); });
    }

    MainWindow::Handlers& handlers;
};

} // namespace

struct MainWindow::Impl {
    // Declared before the widget so that it is destroyed after it: the widget holds a reference to
    // these handlers.
    Handlers handlers;
    std::unique_ptr<MainWidget> widget;
    Geometry geometry;
};

MainWindow::MainWindow(const std::u16string& title, const Geometry& geometry, Handlers handlers)
    : impl(std::make_unique<Impl>())
{
    impl->handlers = std::move(handlers);
    impl->geometry = geometry;
    impl->widget = std::make_unique<MainWidget>(impl->handlers);
    impl->widget->setWindowTitle(toQString(title));
    impl->widget->move(geometry.x, geometry.y);
    // The same minimum the widget sets for itself: a width of 100 becomes 256.
    impl->widget->resize(std::max(256, geometry.width), std::max(256, geometry.height));
    currentMain = impl->widget.get();
}

MainWindow::~MainWindow()
{
    if (currentMain == impl->widget.get())
        currentMain = nullptr;
    // Destroying the window without running the destroyed handler: the owner is going.
    if (impl->widget)
        impl->widget->destroyedNotified = true;
    impl->widget.reset();
}

void MainWindow::show()
{
    if (!impl->widget)
        return;
    if (impl->geometry.maximized)
        impl->widget->showMaximized();
    else
        impl->widget->show();
}

void MainWindow::requestClose()
{
    // Once the end has been reported, the close handler is not asked again.
    if (impl->widget && !impl->widget->destroyedNotified)
        impl->widget->close();
}

void MainWindow::destroy()
{
    if (!impl->widget)
        return;
    // The widget is only hidden, so widget() still returns it until this object is destroyed;
    // isDestroyed() is what tells the end.
    impl->widget->hide();
    impl->widget->notifyDestroyed();
}

bool MainWindow::isDestroyed() const { return !impl->widget || impl->widget->destroyedNotified; }

bool MainWindow::isEnabled() const { return impl->widget && impl->widget->isEnabled(); }

void MainWindow::setEnabled(bool enabled)
{
    if (impl->widget)
        impl->widget->setEnabled(enabled);
}

void MainWindow::bringToFront()
{
    if (impl->widget) {
        impl->widget->raise();
        impl->widget->activateWindow();
    }
}

void MainWindow::repaint()
{
    if (impl->widget)
        impl->widget->update();
}

void MainWindow::setFooter(const std::u16string& text, const std::u16string& detail, float progress, int footerHeight)
{
    if (!impl->widget)
        return;
    impl->widget->footerText = toQString(text);
    impl->widget->footerDetail = toQString(detail);
    // Empty text also takes the progress bar away, whatever fraction was passed.
    impl->widget->footerProgress = text.empty() ? 0.0f : progress;
    impl->widget->footerHeight = footerHeight;
    impl->widget->update();
}

QWidget* MainWindow::widget() const { return impl->widget.get(); }

QWidget* mainWidget() { return currentMain; }

} // namespace Platform
