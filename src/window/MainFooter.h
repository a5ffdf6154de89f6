#pragma once
// The status strip at the bottom of the main window: a text, a detail and a progress bar.
#include <string>

namespace Platform {
class MainWindow;
}

namespace Window {

class MainFooter {
public:
    explicit MainFooter(Platform::MainWindow& window) : window(window) {}
    // An empty text clears the footer.
    void setProgress(const std::u16string& text, const std::u16string& detail, float fraction);
    void setText(const std::u16string& text) { setProgress(text, {}, 0.0f); }
    const std::u16string& getText() const { return text; }
private:
    Platform::MainWindow& window;
    std::u16string text;
};

} // namespace Window
