// The colour setting window inside the program's start-up, with a figure as its target:
// - a drag step on the hue ring: the 400 x 400 ring and square rendered again, the colour
//   written in one transaction and the window repainted (aim: median at most 8 ms);
// - a palette click to the item written (aim: median at most 1 ms);
// each beside a memcpy of the ring image's bytes, with the ratio; resident memory over
// 1,000 drag steps.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ProgramBench.h"
#include "component/ColorCircleControl.h"
#include "component/ColorPaletteControl.h"
#include "component/EffectColorSettingComponent.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemColor.h"
#include "platform/ui/MainThread.h"
#include "system/Singleton.h"
#include "system/Text.h"
#include "window/WindowService.h"

namespace {

using ProgramBench::millisecondsOf;
using ProgramBench::percentile;
using ProgramBench::residentKb;

// The bytes of the ring image copied once.
double anchorCopy(size_t bytes)
{
    static std::vector<uint8_t> from(bytes, 1), to(bytes);
    return millisecondsOf([&] {
        std::memcpy(to.data(), from.data(), bytes);
        asm volatile("" : : "r"(to.data()) : "memory");
    });
}

// budget: what the median may take, in ms (0: none of its own, a part of another figure).
void report(const char* what, const std::vector<double>& ours, size_t bytes, double budget = 0)
{
    std::vector<double> anchors;
    for (size_t i = 0; i < ours.size(); ++i)
        anchors.push_back(anchorCopy(bytes));
    const double median = percentile(ours, 0.5), anchor = percentile(anchors, 0.5);
    char limit[32] = "";
    if (budget > 0)
        std::snprintf(limit, sizeof limit, " (budget %.0f ms)", budget);
    std::printf("%-18s median %8.4f ms%s  p95 %8.4f ms   memcpy %zu bytes %8.4f ms   ratio %.1f\n", what, median, limit,
        percentile(ours, 0.95), bytes, anchor, median / anchor);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string project =
        "[project]\nversion=2001900\n[scene.0]\nscene=0\nvideo.width=1280\nvideo.height=720\nvideo.rate=30\n"
        "video.scale=1\naudio.rate=48000\n[0]\nlayer=0\nframe=0,599\n[0.0]\neffect.name=図形\n"
        "[0.1]\neffect.name=標準描画\n";
    return ProgramBench::runOnProject(argc, argv, project, [] {
        auto* edit = Edit::EditService::get();
        const Edit::ObjectRef object = edit->getCurrentScene()->getLayerEntry(0).objects.front();
        edit->setFocusObject(object);
        auto& window = *System::Singleton<Component::EffectColorSettingComponent>::get();
        Effect::EffectItemColor* item = nullptr;
        for (Effect::EffectItem* i : object->effects.front()->items)
            if (!item)
                item = dynamic_cast<Effect::EffectItemColor*>(i);
        if (!item) {
            std::printf("no colour item\n");
            return;
        }
        window.setTarget(object, item, false);

        // The ring at 400 x 400, whatever room the window has.
        auto& circle = window.circle();
        circle.setRect(circle.fullRect.x, circle.fullRect.y, circle.fullRect.x + 402, circle.fullRect.y + 402);
        circle.updateGeometry();
        const auto& g = circle.geometry();
        const size_t bytes = size_t(g.d) * size_t(g.d) * 4;
        std::printf("ring image %d x %d\n", g.d, g.d);
        const int cx = g.ox + g.d / 2, cy = g.oy + g.d / 2, radius = (g.d - g.ring) / 2;
        // The preview shows the frame the project opened on, as the program's window does
        // before anyone drags.
        const long pressed = ProgramBench::settledResidentKb();
        circle.onMouseMove(cx, cy - radius);
        circle.onLButtonDown(cx, cy - radius);
        std::vector<double> steps;
        long before = 0;
        for (int i = 1; i <= 1100; ++i) {
            if (i == 100)
                before = ProgramBench::settledResidentKb();
            const double a = double(i) * 0.05;
            const int x = cx + int(std::lround(radius * std::sin(a))), y = cy - int(std::lround(radius * std::cos(a)));
            const double ms = millisecondsOf([&] { circle.onMouseDrag(x - cx, y - (cy - radius)); });
            if (i > 100)
                steps.push_back(ms);
            // Between two moves of the mouse the program's loop takes what the step posted: the
            // preview shows the frames rendered for the drag while it runs, not once it ends.
            QCoreApplication::processEvents();
        }
        const long after = ProgramBench::settledResidentKb();
        circle.onRelease();
        report("ring drag step", steps, bytes, 8);
        // From the press on, the figure also holds what the preview's pictures take the first
        // time frames are shown while others are rendered.
        std::printf("resident over 1000 drag steps %+ld kB (budget +1024 kB), %+ld kB from the press, ring renders %d\n",
            after - before, after - pressed, circle.renderCount());

        auto& palette = window.palette();
        std::vector<double> clicks;
        for (int i = 0; i < 400; ++i) {
            palette.setHover(i % 64);
            clicks.push_back(millisecondsOf([&] { palette.onLButtonDown(0, 0); }));
        }
        report("palette click", clicks, bytes, 1);
        std::vector<double> parts[3];
        for (int i = 0; i < 200; ++i) {
            window.setHsv(float(i % 64) / 64.0f, 1, 1);
            parts[0].push_back(millisecondsOf([&] { window.updateFromTarget(); }));
            parts[1].push_back(millisecondsOf([&] { window.draw(); }));
            parts[2].push_back(millisecondsOf([&] { circle.draw(); }));
        }
        report("refresh", parts[0], bytes);
        report("window draw", parts[1], bytes);
        report("circle draw", parts[2], bytes);
    });
}
