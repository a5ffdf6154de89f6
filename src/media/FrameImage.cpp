#include "media/FrameImage.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "media/Direct3DService.h"
#include "media/ImageConvert.h"
#include "media/PixelFormat.h"
#include "media/PixelShader.h"
#include "media/PixelTransfer.h"
#include "media/RenderBuffer.h"
#include "platform/draw/Canvas.h"
#include "platform/draw/CanvasScale.h"

namespace Media {

// Never destroyed: the record may still hold a picture when the program exits, and a
// picture freed after the allocators that made it are gone would crash the exit.
FrameImage::Shared& FrameImage::shared()
{
    static Shared& record = *new Shared;
    return record;
}

namespace {

// Frame pictures nobody holds any more, kept for the next frame of the same size. Fresh memory
// costs a fault on each page's first touch, and on a virtual machine a 4K picture's faults
// (or, on large pages, the kernel's compaction for them) take from tens of milliseconds to
// over a second: a player that made its pictures while playing dropped the frames behind
// each. A few are kept, as many as a playback lets go of at once.
constexpr size_t kSparePictures = 4;
// Large pictures are made this many ahead, on a thread of their own, while numbered frames
// (playback's) of their size are being made: a frame then finds one ready even when the
// player's queue grows. The preview's single frames make none ahead.
constexpr size_t kMadeAhead = 2;
constexpr size_t kAheadBytes = size_t(2) << 20;
// A playback's pictures made before its frames ask stay under this: a long read-ahead of large
// frames makes the rest as its queue grows, as far as the memory goes.
constexpr size_t kPreparedBytes = size_t(1) << 30;
// A playback's first pictures are made this many at once, each on a thread of its own: a page's
// first touch waits mostly on the host, which makes the pages of a few pictures side by side
// nearly as fast as those of one, and the playback's second and third frames need theirs
// within a tenth of a second of play. The rest are made one at a time, so they take little of
// the processor from the frames being drawn meanwhile.
constexpr size_t kPreparingMakers = 3;

// Outside a playback a frame at a time is made: one spare serves it. The pictures are mapped
// for themselves, so those let go beyond it go back to the system rather than staying in the
// heap among small blocks.
struct SparePictures {
    std::mutex mutex;
    // A picture made ahead was kept, or a making thread stopped.
    std::condition_variable madeAhead;
    std::vector<std::unique_ptr<Platform::Canvas>> pictures;
    size_t keep = kSparePictures;
    // Pictures being made now, each by a making thread of its own (a thread that finds none
    // more to make ends).
    size_t inMaking = 0;
    // The size the making threads make (frames of that size asked for one).
    int aheadWidth = 0, aheadHeight = 0;
    // A playback's pictures (FrameImage::preparePictures): their size, how many are still to
    // make, and how many spares are kept until it ends (0: no playback prepared).
    int preparedWidth = 0, preparedHeight = 0;
    size_t toMake = 0;
    size_t preparedKeep = 0;
    // A playback's pictures that are still to be made side by side.
    size_t sideBySide = 0;
    FrameImage::PictureCounts counts;
};

// Never destroyed, like the shared record: a picture may be let go after the exit began.
SparePictures& spares()
{
    static SparePictures& list = *new SparePictures;
    return list;
}

// The pictures reduced for the screen, kept apart: a reduced picture let go never pushes a
// frame-sized spare out.
SparePictures& reducedSpares()
{
    static SparePictures& list = *new SparePictures;
    return list;
}

// Frame width and height, shown width and height, 16 bits each (sides are at most 16384).
std::atomic<uint64_t> shownSize{0};

// The newest picture let go is kept; the oldest spare goes to make room (freed outside the lock).
void keepSpare(SparePictures& list, Platform::Canvas* picture)
{
    std::unique_ptr<Platform::Canvas> owned(picture), oldest;
    std::lock_guard lock(list.mutex);
    if (list.pictures.size() >= list.keep) {
        oldest = std::move(list.pictures.front());
        list.pictures.erase(list.pictures.begin());
    }
    list.pictures.push_back(std::move(owned));
}

Platform::Canvas newPicture(int width, int height)
{
    return Platform::Canvas::mapped(width, height, Platform::CanvasFormat::Bgra8);
}

size_t sparesOfSize(const SparePictures& list, int width, int height)
{
    return size_t(std::count_if(list.pictures.begin(), list.pictures.end(),
        [&](const auto& p) { return p->width() == width && p->height() == height; }));
}

bool preparing(const SparePictures& list, int width, int height)
{
    return list.toMake > 0 && width == list.preparedWidth && height == list.preparedHeight;
}

// With the list locked: the size of the next picture to make ahead, beside those being made;
// false when none is wanted. A playback's pictures come first (its first ones side by side),
// then those kept ahead of numbered frames of a large size (one thread).
bool nextAhead(const SparePictures& list, int& width, int& height)
{
    if (list.toMake > list.inMaking && list.pictures.size() + list.inMaking < list.keep) {
        width = list.preparedWidth;
        height = list.preparedHeight;
        return list.inMaking < std::max<size_t>(list.sideBySide, 1);
    }
    width = list.aheadWidth;
    height = list.aheadHeight;
    return list.inMaking == 0 && size_t(width) * size_t(height) * 4 >= kAheadBytes
        && sparesOfSize(list, width, height) < kMadeAhead && list.pictures.size() < std::min(list.keep, kSparePictures);
}

// Called with the list locked: starts making threads while more pictures are wanted ahead than
// are being made.
void makeAhead(SparePictures& list)
{
    int width = 0, height = 0;
    while (nextAhead(list, width, height)) {
        ++list.inMaking;
        try {
            std::thread([&list, width, height]() mutable {
                for (;;) {
                    std::unique_ptr<Platform::Canvas> picture;
                    try {
                        picture = std::make_unique<Platform::Canvas>(newPicture(width, height));
                    } catch (const std::exception&) {
                        // No memory now: the frame that needs one makes it, or says why.
                    }
                    std::unique_lock lock(list.mutex);
                    --list.inMaking;
                    if (picture && preparing(list, width, height)) {
                        --list.toMake;
                        ++list.counts.madeForPlayback;
                        list.sideBySide -= std::min<size_t>(list.sideBySide, 1);
                    }
                    if (!picture)
                        list.toMake = 0;
                    else if (list.pictures.size() < list.keep)
                        list.pictures.push_back(std::move(picture));
                    const bool more = picture && nextAhead(list, width, height);
                    if (more)
                        ++list.inMaking;
                    // A frame waiting for a playback's picture takes this one, or makes its own.
                    list.madeAhead.notify_all();
                    if (!more) {
                        lock.unlock();
                        return; // a picture no longer wanted is freed outside the lock
                    }
                }
            }).detach();
        } catch (const std::system_error&) {
            // No thread to be had: pictures are made when needed.
            --list.inMaking;
            list.toMake = 0;
            return;
        }
    }
}

size_t keptFor(const SparePictures& list, bool playing)
{
    return list.preparedKeep > 0 ? list.preparedKeep : playing ? kSparePictures : 1;
}

// A spare picture of the size when one is kept, else a new one; either goes back to the
// spare pictures when its last holder lets it go. Its pixels are what a frame left there: the
// caller writes every one. The lock orders those writes after the last holder's reads.
// playing: a playback's or an export's numbered frame, for which spares are kept and large
// ones made ahead. While a playback's pictures are being made, a frame waits for the next one
// rather than making its own beside them.
std::shared_ptr<Platform::Canvas> sparePicture(SparePictures& list, int width, int height, bool playing)
{
    std::unique_ptr<Platform::Canvas> picture;
    std::vector<std::unique_ptr<Platform::Canvas>> surplus; // freed outside the lock
    {
        std::unique_lock lock(list.mutex);
        list.keep = keptFor(list, playing);
        while (list.pictures.size() > list.keep) {
            surplus.push_back(std::move(list.pictures.front()));
            list.pictures.erase(list.pictures.begin());
        }
        for (;;) {
            auto it = std::find_if(list.pictures.begin(), list.pictures.end(),
                [&](const auto& p) { return p->width() == width && p->height() == height; });
            if (it != list.pictures.end()) {
                picture = std::move(*it);
                list.pictures.erase(it);
                break;
            }
            if (list.inMaking == 0 || !preparing(list, width, height))
                break;
            list.madeAhead.wait(lock);
        }
        if (playing) {
            list.aheadWidth = width;
            list.aheadHeight = height;
            makeAhead(list);
        }
        if (!picture && playing)
            ++list.counts.madeForFrames;
    }
    if (!picture)
        picture = std::make_unique<Platform::Canvas>(newPicture(width, height));
    return std::shared_ptr<Platform::Canvas>(picture.release(), [&list](Platform::Canvas* p) { keepSpare(list, p); });
}

size_t preparePlayback(SparePictures& list, int width, int height, size_t count)
{
    count = std::min(count, std::max<size_t>(1, kPreparedBytes / (size_t(width) * size_t(height) * 4)));
    std::lock_guard lock(list.mutex);
    list.preparedWidth = width;
    list.preparedHeight = height;
    list.preparedKeep = list.keep = std::max(count, kSparePictures);
    const size_t ready = sparesOfSize(list, width, height);
    list.toMake = count > ready ? count - ready : 0;
    list.sideBySide = std::min(list.toMake, kPreparingMakers);
    makeAhead(list);
    return count;
}

void endPlayback(SparePictures& list)
{
    std::vector<std::unique_ptr<Platform::Canvas>> surplus; // freed outside the lock
    std::lock_guard lock(list.mutex);
    list.preparedKeep = list.toMake = list.sideBySide = 0;
    list.keep = 1;
    while (list.pictures.size() > list.keep) {
        surplus.push_back(std::move(list.pictures.front()));
        list.pictures.erase(list.pictures.begin());
    }
}

std::shared_ptr<Platform::Canvas> reducedInto(const Platform::Canvas& picture, int width, int height, bool playing)
{
    auto reduced = sparePicture(reducedSpares(), width, height, playing);
    Platform::reduceCanvasInto(picture, *reduced);
    return reduced;
}

// A picture for a frame of this size reduced to the size the screen shows such frames at
// (its pixels not yet written); null when the screen shows them as they are.
std::shared_ptr<Platform::Canvas> reducedForScreen(uint32_t width, uint32_t height, bool playing)
{
    const uint64_t shown = shownSize.load(std::memory_order_relaxed);
    const auto w = uint32_t(shown >> 48), h = uint32_t((shown >> 32) & 0xffff);
    const auto reducedWidth = int((shown >> 16) & 0xffff), reducedHeight = int(shown & 0xffff);
    if (w != width || h != height || reducedWidth < 1 || reducedHeight < 1
        || (uint32_t(reducedWidth) >= w && uint32_t(reducedHeight) >= h))
        return nullptr;
    return sparePicture(reducedSpares(), reducedWidth, reducedHeight, playing);
}

} // namespace

void FrameImage::setShownSize(int frameWidth, int frameHeight, int width, int height)
{
    auto side = [](int v) { return uint64_t(std::clamp(v, 0, Platform::Canvas::kMaxSide)); };
    shownSize.store(side(frameWidth) << 48 | side(frameHeight) << 32 | side(width) << 16 | side(height),
        std::memory_order_relaxed);
}

size_t FrameImage::preparePictures(int width, int height, size_t count)
{
    if (width < 1 || height < 1 || width > Platform::Canvas::kMaxSide || height > Platform::Canvas::kMaxSide)
        return 0;
    const size_t prepared = preparePlayback(spares(), width, height, count);
    const uint64_t shown = shownSize.load(std::memory_order_relaxed);
    const auto reducedWidth = int((shown >> 16) & 0xffff), reducedHeight = int(shown & 0xffff);
    if (int(shown >> 48) == width && int((shown >> 32) & 0xffff) == height && reducedWidth > 0 && reducedHeight > 0
        && (reducedWidth < width || reducedHeight < height))
        preparePlayback(reducedSpares(), reducedWidth, reducedHeight, count);
    return prepared;
}

void FrameImage::releasePictures()
{
    endPlayback(spares());
    endPlayback(reducedSpares());
}

FrameImage::PictureCounts FrameImage::pictureCounts()
{
    SparePictures& list = spares();
    std::lock_guard lock(list.mutex);
    return list.counts;
}

size_t FrameImage::sparePictures()
{
    SparePictures& list = spares();
    std::lock_guard lock(list.mutex);
    return list.pictures.size();
}

void FrameImage::clear()
{
    std::shared_ptr<Platform::Canvas> picture, small; // let go outside the lock
    std::lock_guard lock(mutex);
    picture.swap(image);
    small.swap(reduced);
    drawing = 0;
}

std::shared_ptr<const Platform::Canvas> FrameImage::reduce(const Platform::Canvas& picture, int width, int height)
{
    return reducedInto(picture, width, height, false);
}

FrameImage::FrameImage(std::function<PixelShader&()> copyShader) : copyShader(std::move(copyShader)) {}

FrameImage::~FrameImage() = default;

void FrameImage::update(RenderBuffer& frame, uint64_t drawingNumber)
{
    const uint32_t w = frame.getWidth(), h = frame.getHeight();
    if (w == 0 || h == 0)
        return;
    if (drawingNumber != 0 && adopt(drawingNumber))
        return;
    if (w > uint32_t(Platform::Canvas::kMaxSide) || h > uint32_t(Platform::Canvas::kMaxSide)) {
        std::lock_guard lock(mutex);
        image.reset();
        reduced.reset();
        return;
    }
    std::shared_ptr<Platform::Canvas> staging = sparePicture(spares(), int(w), int(h), drawingNumber != 0);
    uint8_t* out = staging->bits();
    const auto outPitch = uint32_t(staging->bytesPerLine());
    std::shared_ptr<Platform::Canvas> small = reducedForScreen(w, h, drawingNumber != 0);
    auto& context = Direct3DService::Get().context();
    if (frame.getSampleDesc().Count <= 1 && frame.getFormat() == PixelFormat::kRGBA16F && frame.getTexture()) {
        // A software rasteriser converts far slower in a pass than the CPU does from the
        // read-back memory, which is then read once and never copied; a large frame's rows are
        // shared with the conversion helpers, so the render thread is free again sooner. The
        // screen's reduced picture is made from the rows as they are converted.
        if (small)
            PixelTransfer::readScreenReduced(context, *frame.getTexture(), *staging, *small);
        else
            PixelTransfer::readScreen(context, *frame.getTexture(), out, outPitch);
    } else {
        RenderBuffer rgba(PixelFormat::kRGBA8, {1, 0});
        rgba.createTexture2D(w, h);
        if (frame.getSampleDesc().Count > 1) {
            auto resolved = frame.copyToResourceBuffer(true);
            copyShader().drawToRenderBuffer(rgba, *resolved);
        } else
            copyShader().drawFromView(rgba, frame.createShaderResourceView(), nullptr);
        context.readBackWith(*rgba.getTexture(), [&](const uint8_t* pixels, size_t pitch) {
            ImageConvert::rgba8ToScreen(pixels, uint32_t(pitch), out, outPitch, w, h);
        });
        if (small)
            Platform::reduceCanvasInto(*staging, *small);
    }
    // The pictures it replaces go back to the spare pictures once their last holder lets them go.
    std::lock_guard lock(mutex);
    image.swap(staging);
    reduced.swap(small);
    drawing = drawingNumber;
    if (drawingNumber != 0) {
        Shared& record = shared();
        std::lock_guard made(record.mutex);
        record.made = {drawingNumber, image, reduced};
    }
}

bool FrameImage::adopt(uint64_t drawingNumber)
{
    Made made;
    {
        Shared& record = shared();
        std::lock_guard lock(record.mutex);
        if (record.made.drawing == drawingNumber)
            made = record.made;
    }
    std::lock_guard lock(mutex);
    if (drawingNumber == drawing && image)
        return true;
    drawing = 0;
    if (!made.picture)
        return false;
    // The picture stays shared: the record holds it, so no image writes into it.
    image = std::move(made.picture);
    reduced = std::move(made.reduced);
    drawing = drawingNumber;
    return true;
}

void FrameImage::forgetShared()
{
    Shared& record = shared();
    std::lock_guard lock(record.mutex);
    record.made = {};
}

std::shared_ptr<const Platform::Canvas> FrameImage::picture() const
{
    std::lock_guard lock(mutex);
    return image;
}

FrameImage::Pictures FrameImage::pictures() const
{
    std::lock_guard lock(mutex);
    return {image, reduced};
}

} // namespace Media
