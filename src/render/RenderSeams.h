#pragma once
// What the render engine needs of components that are built beside it: the preview's
// handle list and the cache service's per-frame statistic. Each need is the smallest
// interface the render code calls, gathered here so the components can be joined in one
// place when they land.
#include <cstdint>
#include <functional>
#include <memory>

namespace Anchor {
class AnchorList;
}

namespace Render::Seams {

// The preview's handle list, owned by the video worker, cleared at the start of every
// frame and handed to every frame callback.
struct AnchorListDeleter {
    void operator()(Anchor::AnchorList* list) const;
};
using AnchorListPtr = std::unique_ptr<Anchor::AnchorList, AnchorListDeleter>;
AnchorListPtr makeAnchorList();
void clearAnchorList(Anchor::AnchorList& list);

// At every frame start the cache service moves its per-frame statistic into its
// previous-frame slot and zeroes it. Without a hook (no cache service yet) nothing happens.
void setFrameStatisticHook(std::function<void()> hook);
void startFrameStatistic();

// Every video frame the worker starts gets the next number, so what is counted per frame
// (the time project Lua takes) starts again when the number changes.
uint64_t beginVideoFrame();
uint64_t currentVideoFrame();

// Every playback and every export is a render of its own: what was stopped for the rest of
// one render (project Lua that used up its time) runs again in the next. Frames asked for
// outside them (the preview) belong to the render last begun.
uint64_t beginRender();
uint64_t currentRender();

} // namespace Render::Seams
