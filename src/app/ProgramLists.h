#pragma once
// What the services publish to the effect items and the text drawing: the font, figure and
// colour-space lists the choice items save by name, the project's scenes for masks, the
// preset colours of text tags and the readers that decide what a dropped file becomes.
// Start-up binds each right after the service that owns it and the binding withdraws it
// when it goes, before that service does.
#include <functional>
#include <string>

namespace Media {
class FontManager;
} // namespace Media
namespace Resource {
class FigureList;
class TransitionList;
} // namespace Resource
namespace Edit {
class EditService;
class Project;
} // namespace Edit
namespace Effect {
class EffectService;
class PaletteManager;
} // namespace Effect
namespace Plugin {
class InputService;
}

namespace App {

// Withdraws what was bound when it goes (or when another binding is moved into it).
class Binding {
public:
    Binding() = default;
    explicit Binding(std::function<void()> release) : release(std::move(release)) {}
    Binding(Binding&& other) noexcept : release(std::move(other.release)) { other.release = nullptr; }
    Binding& operator=(Binding&& other) noexcept;
    ~Binding();
    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;

private:
    void reset();
    std::function<void()> release;
};

// The installed fonts by display name; the default position is the last font named
// defaultFamily (the style's "DefaultFamily").
[[nodiscard]] Binding bindFontList(const Media::FontManager& fonts, const std::u16string& defaultFamily);
// The figures in menu order, numbered by their place in the list (what the figure list draws).
[[nodiscard]] Binding bindFigureList(const Resource::FigureList& figures);
// The wipe masks, for the wipe filter and (after the built-in ones) the scene changes.
[[nodiscard]] Binding bindTransitionList(const Resource::TransitionList& transitions);
// The names of the YUV to RGB conversions, in their configured order.
[[nodiscard]] Binding bindColorSpaceNames();
// "<#name>" in text finds the preset colours of the registry's palettes.
[[nodiscard]] Binding bindPresetColors(const Effect::PaletteManager& palettes);
// The input service's readers decide what a dropped file becomes (the effect registry's
// file tests) and what the media file items offer in the file dialog.
[[nodiscard]] Binding bindMediaReaders(Effect::EffectService& effects, Plugin::InputService& input);
// A scene made from a dropped file takes the size and rates the input service reads.
[[nodiscard]] Binding bindMediaProbe(Edit::EditService& edit, Plugin::InputService& input);
// Masks find the project's scenes by name and id.
[[nodiscard]] Binding bindSceneDirectory(const Edit::Project& project);

} // namespace App
