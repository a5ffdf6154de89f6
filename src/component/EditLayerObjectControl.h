#pragma once
// The object rows of the timeline: where objects sit on their layers. It finds what the
// mouse is over, selects and focuses, runs the drags (move, edges and key points with one
// undo step; scrubbing, band selection and panning), paints the rows and their overlays,
// and opens the object and empty-space menus and takes dropped files.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "component/TimelineHit.h"
#include "edit/ObjectList.h"
#include "media/RenderTarget.h"
#include "platform/draw/Canvas.h"
#include "system/EventService.h"
#include "window/WindowClient.h"
#include "window/WindowControl.h"

namespace Edit {
class EditService;
class Scene;
} // namespace Edit
namespace Undo {
class UndoService;
}

namespace Component {

class EditComponent;

// One pixel column of a waveform: its left pixel and its top and bottom in the row.
struct WaveColumn {
    int32_t x;
    float top, bottom;
};

// The columns as fills of one colour from x + 0.5 to x + 1.5, composed into the picture
// (cleared first) whose left edge is pixel `from`.
void composeWaveColumns(Platform::Canvas& picture, const std::vector<WaveColumn>& columns, int32_t from,
    const Platform::DrawColor& colour);

class EditLayerObjectControl : public Window::WindowControlRenderTarget, public Event::EventInstance {
public:
    enum DragMode : int32_t {
        kDragNone = 0, kDragMove = 1, kDragStart = 2, kDragEnd = 3, kDragBoundary = 4,
        kDragScrub = 5, kDragBand = 6, kDragPan = 7,
    };

    struct Hover {
        Edit::ObjectRef object;
        int32_t part = kPartBody;
        int32_t boundary = -1;
    };

    EditLayerObjectControl(Window::WindowControl& parent, EditComponent& owner, int32_t x, int32_t y, int32_t w,
        int32_t h);
    ~EditLayerObjectControl() override;

    // Input.
    void onMouseMove(int32_t x, int32_t y) override;
    void onMouseDrag(int32_t x, int32_t y) override;
    void onDragCancel() override;
    bool onDragKeyDown(uint32_t key) override;
    void onKeyHoldEnd() override;
    void onLButtonDown(int32_t x, int32_t y) override;
    void onRButtonDown(int32_t x, int32_t y) override;
    void onMouseLeave() override;
    void onRelease() override;
    void onMouseWheel(int32_t x, int32_t y, int16_t delta) override;
    void onContextMenu(int32_t x, int32_t y) override;
    bool onFileDragOver(int32_t x, int32_t y, Window::FileDropRecord& record) override;
    bool onFileDrop(int32_t x, int32_t y, Window::FileDropRecord& record) override;
    void onFileDragLeave() override;
    void onMouseHover() override;

    // Painting.
    void draw() override;
    void drawRow(int32_t layer);
    void drawPlayCursor(int32_t frame);
    void drawPositionMark(int32_t frame);
    void restoreOverlay();

    // Geometry on this control's view of the scene.
    TimelineView view() const;
    Edit::Scene& scene() const;
    int32_t rowTop(int32_t layer) const;

    // Selection commands.
    void selectAll();
    void selectFromCursor();
    void selectToCursor();
    void selectInBand();
    void selectEdgeGroup(int32_t part);
    // Adds every object of the used layers that passes the test.
    void selectWhere(const std::function<bool(const Edit::Object&)>& test);
    // After objects were added: a selection made with Control lasts while Control is held,
    // with this control as the owner of that key; the selection-changed list runs.
    static void noteSelection(Window::WindowMouse& control);

    // Editing drags.
    void beginDrag(int32_t mode, int32_t x, int32_t y);
    void beginEditDrag(int32_t mode, int32_t x, int32_t y);
    void dragMove(int32_t x, int32_t y);
    bool applyMove(int32_t dl, int32_t df);
    int32_t resizeStart(int32_t delta);
    int32_t resizeEnd(int32_t delta);
    int32_t resizeEdges(int32_t delta, bool startEdge);
    int32_t moveBoundary(int32_t delta);
    int32_t snapDrag(int32_t delta);
    void endPress(bool checkSelection);
    void endDrag();
    void notifyEdgeChange();

    // The menu a right click at a point opens (selecting the object under it first): the
    // object menu while objects are selected, else the empty-space menu; frame gets the
    // snapped place the menu acts at.
    std::vector<Window::MenuEntry> contextMenu(int32_t x, int32_t y, int32_t& frame);

    // Places a dropped file list at a point; false when a file stopped the drop.
    bool dropFiles(const std::vector<std::u16string>& files, int32_t x, int32_t y);

    void setHover(const Hover& next);
    void repaintLayer(int32_t layer);

    EditComponent& owner;
    Edit::EditService* edit;
    Undo::UndoService* undo;

    Hover hover;
    // The hovered object's tip is up (it goes at the next move, or with the object).
    bool objectTipShown = false;
    Edit::ObjectRef focus;
    int32_t mode = kDragNone;
    int32_t subMode = 0;
    int32_t savedLayer = 0, savedFrame = 0;
    int32_t startLayer = 0, startFrame = 0;
    int32_t currentLayer = 0, currentFrame = 0;
    int32_t bandX = 0, bandY = 0, bandDx = 0, bandDy = 0;
    int32_t bandLeft = 0, bandTop = 0, bandRight = 0, bandBottom = 0;
    Edit::ObjectBounds bounds;
    std::vector<int32_t> pressEdges;
    bool timeTooltipShown = false;
    bool overlaySaved = false;
    Media::WindowTemporaryImage overlay;
    int32_t layerHeight;
    int32_t textOffset = 0;
    WheelNotches wheel;

private:
    // The row of an object, or none while it is off its layer.
    void repaintObjectRow(const Edit::ObjectRef& object);
    void pressObject(int32_t x, int32_t y, bool ctrl, bool shift, bool doubleClick);
    void pressEmpty(int32_t x, int32_t y, bool ctrl, bool shift, bool doubleClick);
    bool findFreeOffset(int32_t& dl, int32_t& df, int32_t requested);
    void showTimeTooltip();
    void refreshAfterResize(bool lastFrameChanged);
    void drawObjects(const Edit::Scene& scene, int32_t layer, int32_t f0, int32_t f1, bool hidden);
    bool drawWaveform(const Edit::Object& object, int32_t x0, int32_t x1);
    void drawName(const std::u16string& name, int32_t x, int32_t right, size_t brushIndex);
    std::vector<Window::MenuEntry> objectMenu(int32_t layer, int32_t frame, int32_t target, const Edit::ObjectRef& under,
        int32_t boundary);
    std::vector<Window::MenuEntry> emptyMenu(int32_t layer, int32_t frame, bool ctrl);

    // Drawn names by text, in "Text" and in "TextDisable".
    std::array<std::unordered_map<std::u16string, std::unique_ptr<Platform::Canvas>>, 2> nameImages;
};

} // namespace Component
