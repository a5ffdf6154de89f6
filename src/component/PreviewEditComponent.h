#pragma once
// The preview pane: the current frame of the current scene, rendered by the render workers
// and shown scaled in the picture area, with the transport bar below and the level meter at
// the right. It never renders by itself: every change of frame, scene, object or focus posts
// a preview task to each render worker; their completions store the results under locks and
// post event commands 0 and 1, which the main thread turns into the picture and the levels.
// During playback the player feeds frames and levels through the same main-thread path.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "anchor/GridLines.h"
#include "component/PreviewGeometry.h"
#include "render/RenderSeams.h"
#include "system/Config.h"
#include "system/EventService.h"
#include "window/WindowClient.h"
#include "window/WindowControl.h"

namespace Anchor {
class AnchorList;
}
namespace Control {
class ScrollBarControl;
}
namespace Edit {
class EditService;
class Object;
class Scene;
} // namespace Edit
namespace Media {
class AudioBuffer;
class FrameImage;
class RenderBuffer;
} // namespace Media
namespace Render {
class MoviePlayer;
class RenderService;
} // namespace Render

namespace Component {

class LevelMeterControl;
class PlayerNavigateControl;
class PreviewControl;
class PreviewVideoControl;

// Where the handles meet the preview. The anchor lists and their interaction bind these;
// unbound, the preview shows its picture without handles.
struct PreviewAnchorHooks {
    // kKey: an arrow or other key while a drag holds the mouse (x is the key code).
    enum MouseKind : int32_t {
        kMove, kLeftDown, kLeftUp, kRightDown, kRightUp, kDrag, kLeave, kDragCancel, kKey, kHover, kKeyHoldEnd
    };
    // Render thread, under the preview's anchor lock: the render's list goes to the hand-over
    // list, replacing one the picture did not take; the render keeps an empty list.
    std::function<void(Anchor::AnchorList& rendered, Anchor::AnchorList& handOver)> handOver;
    // Main thread, under the anchor lock: the fresh hand-over list becomes the picture's.
    std::function<void(Anchor::AnchorList& handOver, Anchor::AnchorList& picture)> takeOver;
    // Main thread: no handles (playback shows none).
    std::function<void(Anchor::AnchorList& picture)> clear;
    // The picture rectangle moved or a new list came: the screen points follow the
    // control's picture rectangle.
    std::function<void(Anchor::AnchorList& picture, PreviewVideoControl& control)> project;
    // Paints the handles over the picture (in the picture control's drawing pass).
    std::function<void(Anchor::AnchorList& picture, PreviewVideoControl& control)> paint;
    // Mouse input over the picture; true when a handle took it (the interaction object).
    std::function<bool(Anchor::AnchorList& picture, PreviewVideoControl& control, MouseKind kind, int32_t x,
        int32_t y)>
        mouse;
    // The object a right click at a point of the picture addresses (its handle's object),
    // or none.
    std::function<std::shared_ptr<Edit::Object>(PreviewVideoControl& control, int32_t x, int32_t y)> objectAt;
    // Render thread: the grid lines of the frame (fw x fh) added to the render's list, with
    // the scene's grid as the request found it.
    std::function<void(Anchor::AnchorList& rendered, int32_t frameWidth, int32_t frameHeight,
        const Anchor::GridSettings& grid)>
        addGrid;
};
PreviewAnchorHooks& previewAnchorHooks();

class PreviewEditComponent : public Window::WindowClientRenderTarget, public Event::EventInstance {
public:
    PreviewEditComponent();
    ~PreviewEditComponent() override;

    void draw() override;
    void resize() override;
    void addWindowMenu(std::vector<Window::MenuEntry>& menu) override;
    std::u16string getTitle() const override;
    void setVisible(bool visible) override;
    void recreateInstance() override;
    void onMouseWheel(int32_t x, int32_t y, int16_t delta) override;
    void onContextMenu(int32_t x, int32_t y) override;
    bool onFileDragOver(int32_t x, int32_t y, Window::FileDropRecord& record) override;
    bool onFileDrop(int32_t x, int32_t y, Window::FileDropRecord& record) override;

    void requestFrame(int32_t frame);
    void requestCurrentFrame();
    // Completions handed to the render workers; they run on the render threads.
    void onVideoRendered(int32_t frame, Media::RenderBuffer& target, Anchor::AnchorList& anchors);
    void onAudioRendered(int32_t frame, const Media::AudioBuffer& buffer);
    // Main thread: type 1 a preview render, type 2 a playback frame.
    void onFrameReady(int32_t type, int32_t frame);
    void onLevelsReady();
    // Lays the children out again and repaints (the level meter switched or set).
    void relayout();

    int32_t getFitZoom() const;
    // The zoom list of the menus: "WindowSize" for 0, else "N%".
    std::vector<Window::MenuEntry> zoomEntries();
    void setDisplayZoom(int32_t zoom);
    // Copies the current frame onto the clipboard (transparent keeps the alpha).
    void copyImage(bool transparent);
    // What a drop would do (its hint), or empty when the files are not taken.
    static std::u16string dropHint(const std::vector<std::u16string>& files);
    bool dropFiles(const std::vector<std::u16string>& files);
    // Resets the shown levels to -60 and repaints the meter.
    void clearLevels();
    // Repaints the picture area alone.
    void drawPicture();
    // Repaints some controls of the pane in one drawing pass.
    void drawControls(std::initializer_list<Window::WindowControl*> list);

    Edit::Scene& scene() const;
    PreviewControl& picture() { return *pictureControl; }
    LevelMeterControl& levelMeter() { return *meter; }
    PlayerNavigateControl& transport() { return *navigate; }
    Render::MoviePlayer* player() const;
    Anchor::AnchorList* pictureAnchors() { return pictureList.get(); }

    int32_t displayZoom = 0;
    int32_t playerControlHeight = 0;
    int32_t levelMeterWidth = 0;
    Edit::EditService* edit;
    Render::RenderService* render;

private:
    std::vector<Window::MenuEntry> optionEntries();

    System::Config::Section config{"Window.preview"};
    System::Config::Int configZoom{config, "DisplayZoom", &displayZoom, 0};
    std::unique_ptr<System::Config::SectionSaver> saver;

    std::unique_ptr<Media::FrameImage> frameImage;
    // The XY grid as the last request found it; the render thread reads the copy.
    std::mutex gridMutex;
    bool gridShown = false;
    Anchor::GridSettings grid;
    std::mutex anchorMutex;
    Render::Seams::AnchorListPtr handOverList;
    Render::Seams::AnchorListPtr pictureList;
    bool fresh = false;
    std::mutex levelMutex;
    std::array<float, 8> levelRecord;

    Window::ControlContainer controls{this, &clientRect};
    std::unique_ptr<PreviewControl> pictureControl;
    std::unique_ptr<LevelMeterControl> meter;
    std::unique_ptr<PlayerNavigateControl> navigate;
};

// The zoomable, scrollable picture area.
class PreviewControl : public Window::WindowControlRenderTarget {
public:
    PreviewControl(Window::ControlContainer& parent, PreviewEditComponent& owner, int32_t scrollBarSize);
    ~PreviewControl() override;

    void draw() override;
    void resize() override;

    // Main thread: the frame image's picture becomes the bitmap (none when it has none).
    void updateFrame(const Media::FrameImage& image);
    // Rows of RGBA8 become the bitmap (a zero side gives no bitmap).
    void updateBitmap(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t pitch);
    PreviewGeometry::DisplayRect getDisplayRect();
    void setScrollBars(bool shown, int32_t contentWidth, int32_t contentHeight);
    void scrollTo(int32_t x, int32_t y);
    int32_t scrollX() const;
    int32_t scrollY() const;
    const Platform::Canvas* bitmap() const { return frameBitmap.get(); }
    // The bitmap reduced as it was last drawn or as its frame image brought it; null when none.
    const Platform::Canvas* reduction() const { return frameReduced.get(); }
    // The bitmap reduced to width x height with every frame pixel averaged in: the one the
    // frame image made with its picture when it has that size, else made here and kept while
    // the frame and the size stay (repaints and scrolls reuse it). The size is asked of the
    // frame images to come; a reduction made here goes back to them with the next frame.
    const Platform::Canvas& reducedBitmap(int32_t width, int32_t height);
    // The bitmap is shown at its own size or larger: the frame images reduce none.
    void showsUnreduced();
    bool scrollBarsShown() const { return barsShown; }
    PreviewVideoControl& video() { return *videoControl; }

    PreviewEditComponent& owner;

private:
    void placeBars();
    void layoutChildren();

    std::shared_ptr<const Platform::Canvas> frameBitmap;
    // frameBitmap reduced, by its frame image or here; null when neither made one. Nothing
    // here holds a frame's pictures past the frame that follows it: held, they could not
    // serve the frames to come, which would make new ones.
    std::shared_ptr<const Platform::Canvas> frameReduced;
    bool barsShown = true;
    int32_t barSize = 20;
    int32_t contentWidth = 0, contentHeight = 0;
    std::unique_ptr<Window::WindowControl> frame;
    std::unique_ptr<PreviewVideoControl> videoControl;
    std::unique_ptr<Control::ScrollBarControl> hscroll, vscroll;
};

// The picture inside the area; handles are projected into its picture rectangle.
class PreviewVideoControl : public Window::WindowControlRenderTarget {
public:
    PreviewVideoControl(Window::WindowControl& parent, PreviewControl& area);
    void draw() override;
    void onMouseMove(int32_t x, int32_t y) override;
    void onMouseDrag(int32_t x, int32_t y) override;
    void onLButtonDown(int32_t x, int32_t y) override;
    void onLButtonUp(int32_t x, int32_t y) override;
    void onRButtonDown(int32_t x, int32_t y) override;
    void onRButtonUp(int32_t x, int32_t y) override;
    void onMouseLeave() override;
    void onMouseHover() override;
    void onDragCancel() override;
    // The press went to another object: a drag under way ends as a cancelled one.
    void onRelease() override;
    bool onDragKeyDown(uint32_t key) override;
    void onKeyHoldEnd() override;

    PreviewGeometry::DisplayRect pictureRect;
    PreviewControl& area;

private:
    bool handOverMouse(PreviewAnchorHooks::MouseKind kind, int32_t x, int32_t y);
};

} // namespace Component
