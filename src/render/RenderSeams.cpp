/*
 * Holds the state that the render code shares across threads: one replaceable hook behind a mutex,
 * and two atomic counters. Both counters read 0 until their first begin call, which returns 1.
 */
#include "render/RenderSeams.h"

#include "anchor/AnchorList.h"

#include <atomic>
#include <mutex>

namespace Render::Seams {

namespace {

std::mutex hookMutex;
std::function<void()> frameStatisticHook;
std::atomic<uint64_t> videoFrame{0};
std::atomic<uint64_t> render{0};

} // namespace

// Defined here because the delete needs the complete type, which the header only declares.
void AnchorListDeleter::operator()(Anchor::AnchorList* list) const
{
    delete list;
}

AnchorListPtr makeAnchorList()
{
    return AnchorListPtr(new Anchor::AnchorList());
}

void clearAnchorList(Anchor::AnchorList& list)
{
    list.clear();
}

void setFrameStatisticHook(std::function<void()> hook)
{
    std::lock_guard lock(hookMutex);
    frameStatisticHook = std::move(hook);
}

void startFrameStatistic()
{
    // The copy is called outside the mutex, so a hook may replace itself without locking twice.
    std::function<void()> hook;
    {
        std::lock_guard lock(hookMutex);
        hook = frameStatisticHook;
    }
    if (hook)
        hook();
}

uint64_t beginVideoFrame()
{
    return ++videoFrame;
}

uint64_t currentVideoFrame()
{
    return videoFrame.load();
}

uint64_t beginRender()
{
    return ++render;
}

uint64_t currentRender()
{
    return render.load();
}

} // namespace Render::Seams
