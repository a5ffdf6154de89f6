#pragma once
// The bottom "FooterHeight" rows of the main window: a status text on the left and a
// second text on the right, or, while a long operation runs, a progress text over a bar
// (with the busy cursor until the text is cleared).
#include <string>

namespace Window {

class WindowService;

class MainFooter {
public:
    explicit MainFooter(WindowService& service) : service(service) {}

    // An empty text ends the progress display.
    void setProgress(const std::u16string& text, const std::u16string& detail, float fraction);
    // Either text may be left as it is (null).
    void setText(const std::u16string* status, const std::u16string* right);
    void draw();

    const std::u16string& progressText() const { return progress; }
    const std::u16string& statusText() const { return status; }
    const std::u16string& rightText() const { return right; }
    float progressFraction() const { return fraction; }
    // How often the footer was drawn (tests tell a redraw from none).
    int drawCount() const { return draws; }

private:
    WindowService& service;
    std::u16string status, right, progress;
    float fraction = 0.0f;
    int draws = 0;
};

} // namespace Window
