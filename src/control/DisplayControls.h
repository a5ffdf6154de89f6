#pragma once
// Controls that show and hold others: a layout area that is a fraction of its anchored
// rectangle, a filled rectangle with an optional drawing function, and a text label that
// takes no mouse events (clicks reach what lies beneath it).
#include <functional>
#include <string>

#include "resource/TextFormat.h"
#include "window/WindowControl.h"

namespace Control {

class LayoutControl : public Window::WindowControl {
public:
    LayoutControl(Window::ControlContainer& parent, int32_t x, int32_t y, int32_t w, int32_t h);
    LayoutControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t w, int32_t h);
    void updateLayout() override;
    void draw() override {}

    float leftFraction = 0.0f, topFraction = 0.0f, rightFraction = 1.0f, bottomFraction = 1.0f;
};

class RectControl : public Window::WindowControlRenderTarget {
public:
    using WindowControlRenderTarget::WindowControlRenderTarget;
    void draw() override;

    const Platform::Brush* fill = nullptr;
    std::function<void(RectControl&)> drawFunction;
};

class TextControl : public Window::WindowControlRenderTarget {
public:
    enum Align : int32_t { kLeft = 0, kCentre = 1, kLeftEllipsis = 2 };

    TextControl(Window::ControlContainer& parent, int32_t x, int32_t y, int32_t w, int32_t h, std::u16string text,
        int32_t align);
    TextControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t w, int32_t h, std::u16string text,
        int32_t align);
    void draw() override;

    const Resource::TextFormat* format;
    std::u16string text;
    int32_t align;
    const Platform::Brush* textBrush;
    const Platform::Brush* background = nullptr;
    const Platform::Brush* frame = nullptr;
};

} // namespace Control
