// The picture area of the preview: the frame bitmap scaled to the display zoom (or fitted),
// scroll bars while a zoomed picture overflows, and the picture control the handles live on.
#include <algorithm>
#include <cmath>

#include "component/PreviewEditComponent.h"
#include "control/ControlDraw.h"
#include "control/DisplayControls.h"
#include "control/ScrollBarControl.h"
#include "media/FrameImage.h"
#include "media/ImageConvert.h"
#include "platform/draw/Canvas.h"
#include "platform/draw/Painter.h"
#include "window/StyleBrushTable.h"

namespace Component {

namespace {

constexpr size_t kOutsideDisplay = 72;

} // namespace

PreviewControl::PreviewControl(Window::ControlContainer& parent, PreviewEditComponent& owner, int32_t scrollBarSize)
    : WindowControlRenderTarget(parent, 0, 0, 0, 0), owner(owner), barSize(scrollBarSize)
{
    const int32_t s = barSize;
    frame = std::make_unique<Control::LayoutControl>(*this, 0, 0, -s, -s);
    videoControl = std::make_unique<PreviewVideoControl>(*frame, *this);
    hscroll = std::make_unique<Control::ScrollBarControl>(*this, 0, -s, -s, s);
    hscroll->vertical = false;
    vscroll = std::make_unique<Control::ScrollBarControl>(*this, -s, 0, s, -s);
    hscroll->onPosition = [this](Control::ScrollBarControl&, int32_t p, int32_t) { scrollTo(p, scrollY()); };
    vscroll->onPosition = [this](Control::ScrollBarControl&, int32_t p, int32_t) { scrollTo(scrollX(), p); };
}

PreviewControl::~PreviewControl() = default;

int32_t PreviewControl::scrollX() const { return barsShown ? hscroll->first : 0; }
int32_t PreviewControl::scrollY() const { return barsShown ? vscroll->first : 0; }

void PreviewControl::updateFrame(const Media::FrameImage& image)
{
    // The frame image's pictures are shown as they are, shared rather than copied.
    auto pictures = image.pictures();
    // A reduction made here of the picture still shown stays while the image brings none.
    if (pictures.reduced || pictures.picture != frameBitmap)
        frameReduced = std::move(pictures.reduced);
    frameBitmap = std::move(pictures.picture);
}

void PreviewControl::updateBitmap(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t pitch)
{
    // A frame with a zero side is no picture: the area shows empty rather than a bitmap
    // that cannot be made.
    frameReduced.reset();
    if (!pixels || !PreviewGeometry::isPicture(int32_t(width), int32_t(height))
        || width > uint32_t(Platform::Canvas::kMaxSide) || height > uint32_t(Platform::Canvas::kMaxSide)) {
        frameBitmap.reset();
        return;
    }
    auto bitmap = std::make_shared<Platform::Canvas>(int(width), int(height), Platform::CanvasFormat::Bgra8);
    Media::ImageConvert::rgba8ToScreen(pixels, pitch, bitmap->bits(), uint32_t(bitmap->bytesPerLine()), width, height);
    frameBitmap = std::move(bitmap);
}

const Platform::Canvas& PreviewControl::reducedBitmap(int32_t width, int32_t height)
{
    Media::FrameImage::setShownSize(frameBitmap->width(), frameBitmap->height(), width, height);
    if (!frameReduced || frameReduced->width() != width || frameReduced->height() != height)
        frameReduced = Media::FrameImage::reduce(*frameBitmap, width, height);
    return *frameReduced;
}

void PreviewControl::showsUnreduced() { Media::FrameImage::setShownSize(0, 0, 0, 0); }

PreviewGeometry::DisplayRect PreviewControl::getDisplayRect()
{
    if (!frameBitmap) {
        setScrollBars(false, 0, 0);
        return {};
    }
    const auto compute = [this] {
        const auto& area = videoControl->fullRect;
        return PreviewGeometry::displayRect(frameBitmap->width(), frameBitmap->height(), area.width, area.height,
            owner.displayZoom, hscroll->first, vscroll->first);
    };
    const auto r = compute();
    setScrollBars(r.bars, r.contentWidth, r.contentHeight);
    // Showing or hiding the bars changes the area, a new content size the scroll positions:
    // the picture is placed with what the bars now show.
    return compute();
}

void PreviewControl::placeBars()
{
    const int32_t s = barsShown ? barSize : 0;
    frame->setAnchors(0, 0, -s, -s);
    hscroll->visible = barsShown;
    vscroll->visible = barsShown;
    updateLayout();
    layoutChildren();
}

void PreviewControl::layoutChildren()
{
    // The bars are centred on the area they leave to the picture: the children take their new
    // places now, not later in the window's layout pass, or the bars measure the area they had.
    Window::WindowControl* const children[] = {frame.get(), videoControl.get(), hscroll.get(), vscroll.get()};
    for (Window::WindowControl* child : children) {
        child->updateLayout();
        child->resize();
    }
}

void PreviewControl::setScrollBars(bool shown, int32_t width, int32_t height)
{
    if (shown == barsShown && (!shown || (width == contentWidth && height == contentHeight)))
        return;
    float ratioX = 0.5f, ratioY = 0.5f;
    if (shown && barsShown) {
        // Bars that stay keep the centre of what they show.
        if (contentWidth > 0)
            ratioX = (hscroll->first + hscroll->last) * 0.5f / float(contentWidth);
        if (contentHeight > 0)
            ratioY = (vscroll->first + vscroll->last) * 0.5f / float(contentHeight);
    }
    barsShown = shown;
    contentWidth = shown ? width : 0;
    contentHeight = shown ? height : 0;
    placeBars();
    if (!shown)
        return;
    const auto& area = videoControl->fullRect;
    hscroll->setTotal(0, contentWidth);
    hscroll->setRange(0, area.width);
    hscroll->centerOn(ratioX);
    vscroll->setTotal(0, contentHeight);
    vscroll->setRange(0, area.height);
    vscroll->centerOn(ratioY);
}

void PreviewControl::scrollTo(int32_t x, int32_t y)
{
    if (!barsShown)
        return;
    const auto& area = videoControl->fullRect;
    // The bars' own requests land here: move them without asking again.
    const int32_t left = std::clamp(x, 0, std::max(0, contentWidth - area.width));
    const int32_t top = std::clamp(y, 0, std::max(0, contentHeight - area.height));
    hscroll->setRange(left, left + area.width);
    vscroll->setRange(top, top + area.height);
    owner.drawPicture();
}

void PreviewControl::resize()
{
    if (!barsShown)
        return;
    const float ratioX = contentWidth > 0 ? (hscroll->first + hscroll->last) * 0.5f / float(contentWidth) : 0.5f;
    const float ratioY = contentHeight > 0 ? (vscroll->first + vscroll->last) * 0.5f / float(contentHeight) : 0.5f;
    layoutChildren();
    const auto& area = videoControl->fullRect;
    hscroll->setRange(hscroll->first, hscroll->first + area.width);
    hscroll->centerOn(ratioX);
    vscroll->setRange(vscroll->first, vscroll->first + area.height);
    vscroll->centerOn(ratioY);
}

void PreviewControl::draw()
{
    videoControl->draw();
    if (barsShown) {
        hscroll->draw();
        vscroll->draw();
        Control::ControlScope scope(*this);
        if (!scope.empty())
            fillRectangle(fullRect.width - barSize, fullRect.height - barSize, fullRect.width, fullRect.height,
                brush(Window::StyleBrushTable::kBackground));
    }
}

PreviewVideoControl::PreviewVideoControl(Window::WindowControl& parent, PreviewControl& area)
    : WindowControlRenderTarget(parent, 0, 0, 0, 0), area(area)
{
    // The camera handle turns with the right button.
    acceptsRightButton = true;
}

void PreviewVideoControl::draw()
{
    // The rectangle (and with it the scroll bars) is settled before this control's pass.
    const auto r = area.getDisplayRect();
    Control::ControlScope scope(*this);
    if (scope.empty())
        return;
    fillRectangle(0, 0, fullRect.width, fullRect.height, brush(kOutsideDisplay));
    if (const auto* bitmap = area.bitmap()) {
        const int32_t left = int32_t(std::lround(r.left)), top = int32_t(std::lround(r.top));
        const int32_t right = int32_t(std::lround(r.right)), bottom = int32_t(std::lround(r.bottom));
        const int32_t w = right - left, h = bottom - top;
        if (area.owner.displayZoom >= 100) {
            // Enlarged, each frame pixel stays a sharp square.
            area.showsUnreduced();
            target()->drawCanvas(*bitmap,
                {float(left + originX), float(top + originY), float(right + originX), float(bottom + originY)}, 1.0f,
                false);
        } else if (w > 0 && h > 0 && (w < bitmap->width() || h < bitmap->height())) {
            // Reduced (or fitted smaller), every frame pixel takes its share: one-pixel lines
            // stay visible instead of falling between two samples.
            drawBitmap(area.reducedBitmap(w, h), left, top, right, bottom, 1.0f);
        } else {
            area.showsUnreduced();
            drawBitmap(*bitmap, left, top, right, bottom, 1.0f);
        }
    }
    auto& hooks = previewAnchorHooks();
    auto* list = area.owner.pictureAnchors();
    const bool moved = r.left != pictureRect.left || r.top != pictureRect.top || r.right != pictureRect.right
        || r.bottom != pictureRect.bottom;
    if (moved) {
        pictureRect = r;
        if (hooks.project && list)
            hooks.project(*list, *this);
    }
    if (hooks.paint && list)
        hooks.paint(*list, *this);
}

bool PreviewVideoControl::handOverMouse(PreviewAnchorHooks::MouseKind kind, int32_t x, int32_t y)
{
    auto& hooks = previewAnchorHooks();
    auto* list = area.owner.pictureAnchors();
    return hooks.mouse && list && hooks.mouse(*list, *this, kind, x, y);
}

void PreviewVideoControl::onMouseMove(int32_t x, int32_t y) { handOverMouse(PreviewAnchorHooks::kMove, x, y); }
void PreviewVideoControl::onMouseDrag(int32_t x, int32_t y) { handOverMouse(PreviewAnchorHooks::kDrag, x, y); }
void PreviewVideoControl::onLButtonDown(int32_t x, int32_t y) { handOverMouse(PreviewAnchorHooks::kLeftDown, x, y); }
void PreviewVideoControl::onLButtonUp(int32_t x, int32_t y) { handOverMouse(PreviewAnchorHooks::kLeftUp, x, y); }
void PreviewVideoControl::onRButtonDown(int32_t x, int32_t y) { handOverMouse(PreviewAnchorHooks::kRightDown, x, y); }
void PreviewVideoControl::onRButtonUp(int32_t x, int32_t y) { handOverMouse(PreviewAnchorHooks::kRightUp, x, y); }
void PreviewVideoControl::onMouseLeave() { handOverMouse(PreviewAnchorHooks::kLeave, 0, 0); }
void PreviewVideoControl::onMouseHover() { handOverMouse(PreviewAnchorHooks::kHover, 0, 0); }
void PreviewVideoControl::onDragCancel() { handOverMouse(PreviewAnchorHooks::kDragCancel, 0, 0); }
void PreviewVideoControl::onRelease() { handOverMouse(PreviewAnchorHooks::kDragCancel, 0, 0); }
void PreviewVideoControl::onKeyHoldEnd() { handOverMouse(PreviewAnchorHooks::kKeyHoldEnd, 0, 0); }
bool PreviewVideoControl::onDragKeyDown(uint32_t key)
{
    return handOverMouse(PreviewAnchorHooks::kKey, int32_t(key), 0);
}

} // namespace Component
