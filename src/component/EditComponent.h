#pragma once
// The timeline pane: the current scene's layers as rows of object bars under a time ruler,
// with layer headers at the left, scroll bars and a zoom gauge. It owns every part of the
// timeline, keeps the scroll and zoom state consistent with the scene, answers the event
// lists and decides what is repainted.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "component/OncePerTurn.h"
#include "component/TimelineGeometry.h"
#include "system/Config.h"
#include "system/EventService.h"
#include "window/WindowClient.h"
#include "window/WindowControl.h"

namespace Control {
class LayoutControl;
class RectControl;
class ScrollBarControl;
class ZoomGaugeControl;
} // namespace Control
namespace Edit {
class EditService;
class Scene;
} // namespace Edit

namespace Component {

class EditLayerHeaderControl;
class EditLayerObjectControl;
class TimeGaugeControl;

class EditComponent : public Window::WindowClientRenderTarget, public Event::EventInstance {
public:
    class SceneButtonControl;

    EditComponent();
    ~EditComponent() override;

    void draw() override;
    void resize() override;
    void addWindowMenu(std::vector<Window::MenuEntry>& menu) override;
    std::u16string getTitle() const override;
    std::u16string getTabTitle() const override { return getTitle(); }
    void recreateInstance() override;

    bool setDisplayLayer(int32_t layer, bool reset);
    bool setDisplayFrame(int32_t frame, bool reset);
    void setZoom(int32_t zoom);
    void setZoomAtFrame(int32_t zoom, int32_t frame);
    void scrollTo(int32_t layer, int32_t frame);
    bool scrollToWithCursor(int32_t layer, int32_t frame, int32_t cursor, int32_t currentLayer);
    void refresh(int32_t row);
    // The view kept consistent with the scene now, the rows repainted once when the loop
    // next turns: a burst of changes (a drag across the colour ring, a run of typed values)
    // costs one repaint, and the change that fired it returns at once.
    void queueRefresh();
    void setRangeAnchor(int32_t frame);
    int32_t getAutoScrollFrame(int32_t x) const;
    void redraw(bool full, bool layersChanged, bool framesChanged, bool cursorChanged, int32_t row);
    void ensureLayers();
    // Repaints one layer's header and object row (a hover or focus change).
    void repaintRow(int32_t layer);
    // Makes a layer current (stored clamped to the scene's layer entries, announced as
    // asked for); true when the stored layer changed.
    bool setCurrentLayer(int32_t layer);
    // The tempo-grid dialog for the current scene.
    void showTempoDialog();
    // Places the main frame and the scroll strip for "displayScrollBarUp".
    void placeScrollStrip();

    Edit::Scene& scene() const;
    TimelineView view() const;
    // The layer and frame under the mouse pointer while it lies over the object area (the
    // pane's window in front there); none elsewhere.
    std::optional<std::pair<int32_t, int32_t>> placeUnderPointer() const;
    EditLayerObjectControl& objectArea() { return *objects; }
    EditLayerHeaderControl& layerHeaders() { return *headers; }
    TimeGaugeControl& timeGauge() { return *gauge; }
    Control::ScrollBarControl& horizontalScrollBar() { return *hscroll; }
    Control::ScrollBarControl& verticalScrollBar() { return *vscroll; }
    Control::ZoomGaugeControl& zoomGauge() { return *zoomControl; }
    SceneButtonControl& sceneButton() { return *sceneButtonControl; }

    // "Edit" options of the timeline (0 off, 1 on).
    int32_t displayLayerRange = 1;
    int32_t tempoGrid = 0;
    int32_t showMoveObjectTime = 1;
    int32_t layerWheelMode = 0;
    int32_t displayObjectNameFromHead = 0;
    int32_t displayWaveform = 1;
    int32_t hideObjectNameWaveform = 0;
    int32_t displayAbsoluteWaveform = 0;
    int32_t displayScrollBarUp = 0;
    int32_t separateVideoAudio = 0;

    // Style sizes.
    int32_t timeGaugeHeight = 0;
    int32_t layerHeaderWidth = 0;
    int32_t layerHeight = 0;
    int32_t scrollBarSize = 20;

    // Derived counts.
    int32_t visibleLayers = 0;
    int32_t visibleFrames = 0;
    int32_t layerRange = 0;
    int32_t frameRange = 0;
    int32_t drawnCursor = -1;

    Edit::EditService* edit;

private:
    void onSceneChanged();
    void onPlaybackFrame(int32_t frame);
    void drawControls(std::initializer_list<Window::WindowControl*> list);
    void keepViewInScene();

    // The queued repaint finds it gone when the pane was rebuilt meanwhile.
    OncePerTurn queuedRefresh{[this] { redraw(true, false, false, false, -1); }};

    System::Config::Section config{"Edit"};
    std::vector<std::unique_ptr<System::Config::Int>> parameters;
    std::unique_ptr<System::Config::SectionSaver> saver;

    Window::ControlContainer controls{this, &clientRect};
    std::unique_ptr<Control::LayoutControl> mainFrame, rulerStrip, layerArea, scrollStrip;
    std::unique_ptr<Control::ScrollBarControl> vscroll;
    std::unique_ptr<Control::RectControl> corner;
    std::unique_ptr<SceneButtonControl> sceneButtonControl;
    std::unique_ptr<TimeGaugeControl> gauge;
    std::unique_ptr<EditLayerHeaderControl> headers;
    std::unique_ptr<EditLayerObjectControl> objects;
    std::unique_ptr<Control::ZoomGaugeControl> zoomControl;
    std::unique_ptr<Control::ScrollBarControl> hscroll;
};

} // namespace Component
