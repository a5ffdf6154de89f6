#pragma once
// The last rendered frame as the screen shows it: 8-bit B, G, R in memory with an opaque
// alpha (the picture's alpha is not shown), made from a render buffer on a render thread
// and shown by the preview on the main thread. The picture is shared, not copied: the
// image never writes into a picture someone still holds.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace Platform {
class Canvas;
}

namespace Media {

class PixelShader;
class RenderBuffer;

class FrameImage {
public:
    // copyShader gives the plain copy of the image set (shader 2); it is asked for when a
    // frame needs it (the shader tables may still wait for the device when the image is made).
    explicit FrameImage(std::function<PixelShader&()> copyShader);
    explicit FrameImage(PixelShader& copyShader)
        : FrameImage([&copyShader]() -> PixelShader& { return copyShader; })
    {
    }
    ~FrameImage();

    // A single-sample frame of the working format is read back and turned into bytes on the
    // CPU; any other is resolved when multisampled, drawn into an 8-bit buffer and read back.
    // A frame too large for a picture leaves no picture. A frame of a drawing an image has
    // made its picture of already (the same drawing number, not 0: the image itself, or the
    // image that made the newest numbered picture) is not read again: its picture is shared.
    void update(RenderBuffer& frame, uint64_t drawingNumber = 0);

    // Lets the shared picture of the newest numbered drawing go (the images holding it keep it).
    static void forgetShared();

    // The newest frame, or null before the first (or after one too large).
    std::shared_ptr<const Platform::Canvas> picture() const;

    // The newest frame and, when the screen asked for its size, the frame reduced to it (else
    // null), taken together.
    struct Pictures {
        std::shared_ptr<const Platform::Canvas> picture, reduced;
    };
    Pictures pictures() const;

    // The screen shows frames of frameWidth x frameHeight reduced to width x height (0 x 0:
    // none reduced): each picture of such a frame is reduced once where it is made, on the
    // render or hand-over thread, so the thread that shows it only draws it.
    static void setShownSize(int frameWidth, int frameHeight, int width, int height);

    // The picture reduced to width x height here, for a screen that shows a frame its image
    // did not reduce to that size. The reduction is made in a spare of the frames' own
    // reductions and goes back to them when let go: the next frame reduced reuses it.
    static std::shared_ptr<const Platform::Canvas> reduce(const Platform::Canvas& picture, int width, int height);

    // Lets go of the frame's pictures (they serve later frames once no one else holds them).
    void clear();

    // A playback of frames of width x height starts whose images hold up to count pictures at
    // once: that many are made now (their pages touched) on a thread of their own and kept
    // until it ends, so its first frames find their pictures ready rather than each waiting
    // for fresh memory while the queue fills. A frame that needs one before it is made waits
    // for the next. The screen's reductions of such frames are made ready alike. Returns how
    // many are kept ready (fewer than count for frames so large that the memory they would
    // take is better spent as the queue grows).
    static size_t preparePictures(int width, int height, size_t count);
    // The playback ended: spare pictures beyond the one kept outside a playback go back to the
    // system, and those let go later follow them.
    static void releasePictures();
    // Frame pictures made since the program started: for playbacks before their frames asked
    // (preparePictures), and by numbered frames (a playback's or an export's) that found none.
    struct PictureCounts {
        uint64_t madeForPlayback = 0;
        uint64_t madeForFrames = 0;
    };
    static PictureCounts pictureCounts();
    // Frame-sized spare pictures kept now.
    static size_t sparePictures();

private:
    std::function<PixelShader&()> copyShader;
    mutable std::mutex mutex;
    std::shared_ptr<Platform::Canvas> image;
    std::shared_ptr<Platform::Canvas> reduced;
    // The drawing number of the frame the image holds; 0 when not known.
    uint64_t drawing = 0;

    // Takes the picture of the drawing when this image or the newest numbered picture holds
    // it; false when the frame must be read.
    bool adopt(uint64_t drawingNumber);
    // The newest picture made of a numbered drawing, shared by every image of that drawing:
    // the preview shows one picture (and reduces it once) for a run of equal frames. Held
    // here, it is never a spare picture to write into while it is recorded.
    struct Made {
        uint64_t drawing = 0;
        std::shared_ptr<Platform::Canvas> picture, reduced;
    };
    struct Shared {
        std::mutex mutex;
        Made made;
    };
    static Shared& shared();
};

} // namespace Media
