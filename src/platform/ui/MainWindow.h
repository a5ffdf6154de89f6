#pragma once
// The one top-level window of the editor. It owns nothing of the program's logic: the
// window service hands it handlers for close, size and position changes, and asks it to
// show the footer and to go away.
#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace Platform {

class MainWindow {
public:
    struct Geometry {
        int x = 0, y = 0, width = 1280, height = 720;
        bool maximized = false;
    };
    struct Handlers {
        // The close command: true lets the window close (it is then destroyed).
        std::function<bool()> closeRequested;
        // Client area size in device pixels.
        std::function<void(int width, int height)> resized;
        // The normal (not maximised, not minimised) outer geometry, or maximised.
        std::function<void(const Geometry&)> placementChanged;
        // The window was destroyed: the loop ends.
        std::function<void()> destroyed;
    };

    MainWindow(const std::u16string& title, const Geometry& geometry, Handlers handlers);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    void show();
    // Runs the close command as if the user had closed the window.
    void requestClose();
    // Destroys the window now (the destroyed handler runs).
    void destroy();
    bool isDestroyed() const;

    bool isEnabled() const;
    void setEnabled(bool enabled);
    void bringToFront();
    void repaint();

    // Footer: status text, detail and a progress fraction (0..1); empty text clears it.
    void setFooter(const std::u16string& text, const std::u16string& detail, float progress, int footerHeight);

    QWidget* widget() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// The main window's widget while it exists (owner of message boxes and dialogs).
QWidget* mainWidget();

} // namespace Platform
