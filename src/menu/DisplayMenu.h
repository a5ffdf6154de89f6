#pragma once
// The Display menu: panes shown and hidden, the preview and timeline zoom, the display aids
// (grids, waveform, camera free view, clipping view, level meter) and preview playback.
#include <memory>
#include <string>
#include <vector>

#include "menu/MenuBase.h"

namespace Component {
class EditComponent;
class PreviewEditComponent;
}

namespace Menu {

class DisplayMenu : public MenuBase {
public:
    explicit DisplayMenu(Window::WindowMenuManager& bar) : MenuBase(bar, Window::WindowMenuManager::kDisplay) {}
    void initialize() override;

    // The timeline pane, when it exists.
    static Component::EditComponent* timeline();
    static void zoomTimeline(bool in);
    // The preview pane, when it exists; its zoom set, or scaled (in 1.1, out 0.9).
    static Component::PreviewEditComponent* preview();
    static void setPreviewZoom(int32_t zoom);
    static void scalePreviewZoom(double factor);
    static void toggleTempoGrid();
    static void toggleWaveform();

private:
    // The explorers' titles as last read, which their caption handlers point at.
    std::vector<std::shared_ptr<std::u16string>> explorerTitles;
};

} // namespace Menu
