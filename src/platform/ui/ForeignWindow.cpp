#include "platform/ui/ForeignWindow.h"

#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include "platform/ui/TopWindow.h"

namespace Platform {

// Watched: the main window deletes its children when it goes first.
struct ForeignWindow::Container {
    QPointer<QWidget> widget;
};

void* pluginWindowHandle(QWidget* widget)
{
    if (!widget)
        return nullptr;
    const WId id = widget->window()->winId();
    // The plugin reaches the window through a connection of its own: it must exist there.
    QGuiApplication::sync();
    return reinterpret_cast<void*>(static_cast<uintptr_t>(id));
}

ForeignWindow::ForeignWindow(std::unique_ptr<Container> container) : container(std::move(container)) {}

std::unique_ptr<ForeignWindow> ForeignWindow::adopt(uintptr_t id)
{
    if (id == 0 || QGuiApplication::platformName() != QLatin1String("xcb") || !mainWidget())
        return nullptr;
    QWindow* window = QWindow::fromWinId(static_cast<WId>(id));
    if (!window)
        return nullptr;
    auto container = std::make_unique<Container>();
    container->widget = QWidget::createWindowContainer(window, mainWidget());
    container->widget->hide();
    return std::unique_ptr<ForeignWindow>(new ForeignWindow(std::move(container)));
}

ForeignWindow::~ForeignWindow()
{
    if (container->widget)
        delete container->widget.data();
}

void ForeignWindow::show(TopWindow& holder, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!container->widget || !holder.widget())
        return;
    if (container->widget->parentWidget() != holder.widget()) {
        // A widget given a new parent is hidden until shown again.
        container->widget->setParent(holder.widget());
        shown = false;
    }
    // The client area begins below the holder's menu bar.
    container->widget->setGeometry(x, y + holder.menuBarHeight(), width, height);
    if (!shown) {
        container->widget->show();
        shown = true;
    }
}

void ForeignWindow::hide()
{
    if (container->widget)
        container->widget->hide();
    shown = false;
}

} // namespace Platform
