// The time control window inside the program's start-up: one drag step of an inner point of
// a 16-point curve (constraints, the curve values written into X, Y and Z in a transaction,
// the window refreshed and the editor repainted; aim: at most 2 ms), beside copying the
// editor's pixels with memcpy.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ProgramBench.h"
#include "component/EffectTimeSettingComponent.h"
#include "component/EffectTimeSettingControl.h"
#include "edit/Scene.h"
#include "effect/EffectItemNumber.h"
#include "system/Singleton.h"

namespace {

using ProgramBench::millisecondsOf;
using ProgramBench::percentile;

constexpr int kPoints = 16;

std::string project()
{
    std::string curve;
    for (int i = 0; i < kPoints; ++i) {
        const double x = double(i) / (kPoints - 1);
        curve += (i ? "," : "") + std::to_string(x) + "," + std::to_string(x) + ",0.02,0";
    }
    const std::string timed = "0.00,0.00,直線移動(時間制御),0|" + curve;
    return "[project]\nversion=2001900\n[scene.0]\nscene=0\nvideo.width=1280\nvideo.height=720\n"
           "video.rate=30\nvideo.scale=1\naudio.rate=48000\n"
           "[0]\nlayer=0\nframe=0,599\n[0.0]\neffect.name=図形\n[0.1]\neffect.name=標準描画\nX=" +
        timed + "\nY=" + timed + "\nZ=" + timed + "\n";
}

} // namespace

int main(int argc, char** argv)
{
    return ProgramBench::runOnProject(argc, argv, project(), [] {
        auto& window = *System::Singleton<Component::EffectTimeSettingComponent>::get();
        auto* edit = Edit::EditService::get();
        const Edit::ObjectRef object = edit->getCurrentScene()->getLayerEntry(0).objects.front();
        auto* x = dynamic_cast<Effect::EffectItemNumber*>(object->effects[1]->items.front());
        window.setTarget(object, x);
        auto& curve = window.editor();
        if (curve.controlPoints().size() != kPoints) {
            std::printf("the curve has %zu points, not %d\n", curve.controlPoints().size(), kPoints);
            return;
        }
        // Press on the middle point, then drag it back and forth.
        const auto plot = curve.plot();
        const auto& middle = curve.controlPoints()[kPoints / 2];
        const auto px = int32_t(plot.px(middle.x)), py = int32_t(plot.py(middle.y));
        curve.hitTest(px, py);
        curve.onLButtonDown(px, py);
        std::vector<double> steps;
        for (int i = 0; i < 400; ++i)
            steps.push_back(millisecondsOf([&] { curve.onMouseDrag(i % 7 - 3, (i % 5) - 2); }));
        curve.onRelease();
        // The repaint alone, the part of a step that is the editor's own drawing.
        std::vector<double> paints;
        for (int i = 0; i < 400; ++i)
            paints.push_back(millisecondsOf([&] { curve.draw(); }));

        // The editor's pixels copied once.
        const size_t bytes = size_t(std::max(curve.fullRect.width, 1)) * size_t(std::max(curve.fullRect.height, 1)) * 4;
        std::vector<char> from(bytes, 1), to(bytes);
        std::vector<double> copies;
        for (int i = 0; i < 400; ++i)
            copies.push_back(millisecondsOf([&] {
                std::memcpy(to.data(), from.data(), bytes);
                from[size_t(i) % bytes] = to[(size_t(i) * 7) % bytes];
            }));
        const double median = percentile(steps, 0.5), anchor = percentile(copies, 0.5);
        std::printf("editor %d x %d, %d points\n", curve.fullRect.width, curve.fullRect.height, kPoints);
        std::printf("curve point drag step median %8.4f ms (budget 2 ms)  p95 %8.4f ms   memcpy of its pixels %8.4f ms   "
                    "ratio %.1f\n",
            median, percentile(steps, 0.95), anchor, median / std::max(anchor, 1e-6));
        std::printf("of which the editor's repaint median %8.4f ms\n", percentile(paints, 0.5));
    });
}
