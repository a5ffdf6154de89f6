#pragma once
// The Display menu: panes shown and hidden, the preview and timeline zoom, the display aids
// (grids, waveform, camera free view, clipping view, level meter) and preview playback.
#include <memory>
#include <string>
#include <vector>

#include "menu/MenuBase.h"

namespace Component {
class EditComponent;
}

namespace Menu {

class DisplayMenu : public MenuBase {
public:
    explicit DisplayMenu(Window::WindowMenuManager& bar) : MenuBase(bar, Window::WindowMenuManager::kDisplay) {}
    void initialize() override;

    // The timeline pane, when it exists.
    static Component::EditComponent* timeline();
    static void zoomTimeline(bool in);
    static void toggleTempoGrid();
    static void toggleWaveform();

private:
    // The explorers' titles as last read, which their caption handlers point at.
    std::vector<std::shared_ptr<std::u16string>> explorerTitles;
};

} // namespace Menu
