// The settings pane inside the program's start-up:
// - switching the target 100 times between no object and an object of 20 effects (図形,
//   標準描画 and 18 filters): blocks built, laid out and painted (aim: median at most 15 ms,
//   worst at most 30 ms), beside painting the same rows of text into a 400 x 800 QImage with
//   QPainter alone;
// - a frame change that moves no shown index (aim: at most 0.5 ms);
// - resident memory over the switches (aim: within 1 MB);
// - one drag step on X: item written, transaction ended, row redrawn (aim: 2 ms at p95);
// - one drag step on X until the preview shows the frame it asked for, 1280 x 720 on the
//   program's GPU (budget 50 ms).
#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "ProgramBench.h"
#include "component/EffectItemNumberControl.h"
#include "component/EffectSetting.h"
#include "component/SettingComponent.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "render/RenderTaskType.h"
#include "system/EventService.h"
#include "system/Singleton.h"

namespace {

using ProgramBench::millisecondsOf;
using ProgramBench::percentile;
using ProgramBench::residentKb;

std::string project()
{
    std::string text = "[project]\nversion=2001900\n[scene.0]\nscene=0\nvideo.width=1280\nvideo.height=720\n"
                       "video.rate=30\nvideo.scale=1\naudio.rate=48000\n"
                       "[0]\nlayer=0\nframe=0,599\n[0.0]\neffect.name=図形\n[0.1]\neffect.name=標準描画\n";
    for (int i = 0; i < 18; ++i)
        text += "[0." + std::to_string(i + 2) + "]\neffect.name=ぼかし\n";
    return text;
}

// The same rows of text painted with QPainter alone.
double anchorPaint(int rows)
{
    QImage image(400, 800, QImage::Format_ARGB32_Premultiplied);
    return millisecondsOf([&] {
        QPainter p(&image);
        p.fillRect(image.rect(), QColor(40, 40, 40));
        for (int i = 0; i < rows; ++i) {
            const int y = (i * 24) % 800;
            p.fillRect(0, y, 400, 23, QColor(60, 60, 60));
            p.drawText(4, y + 17, QStringLiteral("サイズ 100.0"));
        }
    });
}

} // namespace

int main(int argc, char** argv)
{
    return ProgramBench::runOnProject(argc, argv, project(), [] {
        auto& pane = *System::Singleton<Component::SettingComponent>::get();
        auto* edit = Edit::EditService::get();
        const Edit::ObjectRef object = edit->getCurrentScene()->getLayerEntry(0).objects.front();
        std::vector<double> switches;
        long before = 0, after = 0;
        int rows = 0;
        // The first switches warm up what stays: the render worker's memory for the preview
        // frames each switch asks for, the pane's glyph caches, the allocator's arenas. A leak
        // shows as growth after them.
        constexpr int kWarmUp = 50;
        for (int i = 0; i < kWarmUp + 100; ++i) {
            if (i == kWarmUp)
                before = ProgramBench::settledResidentKb();
            const double ms = millisecondsOf([&] {
                pane.setTargetObject({});
                pane.setTargetObject(object);
            });
            if (i >= kWarmUp)
                switches.push_back(ms);
            // As between two clicks of a user: the event loop runs, deferred deletions included.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
        after = ProgramBench::settledResidentKb();
        for (const auto& b : pane.blockList())
            rows += 1 + int(b->controls.size());
        std::vector<double> anchors;
        for (int i = 0; i < 100; ++i)
            anchors.push_back(anchorPaint(rows));
        const double median = percentile(switches, 0.5), anchor = percentile(anchors, 0.5);
        std::printf("blocks %zu, rows %d\n", pane.blockList().size(), rows);
        std::printf("target switch median %8.3f ms (budget 15 ms)  worst %8.3f ms (budget 30 ms)   QPainter rows %8.3f ms"
                    "   ratio %.2f\n",
            median, percentile(switches, 1.0), anchor, median / anchor);
        std::printf("resident over 100 switches %+ld kB (budget +1024 kB)\n", after - before);

        // A frame change inside the first section: no shown index moves.
        std::vector<double> frames;
        for (int i = 0; i < 200; ++i)
            frames.push_back(millisecondsOf([&] { pane.onFrameChanged(i % 100); }));
        std::printf("frame change median %8.4f ms  p95 %8.4f ms (budget 0.5 ms)\n", percentile(frames, 0.5),
            percentile(frames, 0.95));

        // Drag steps on X: one value change each, within one gesture.
        Component::EffectItemNumberControl* x = nullptr;
        for (const auto& c : pane.blockList().front()->controls)
            if (c->getItem() && c->getItem()->name == u"X")
                x = dynamic_cast<Component::EffectItemNumberControl*>(c.get());
        if (x) {
            auto& slider = x->startSlider();
            std::vector<double> steps;
            slider.beginInteraction();
            for (int i = 0; i < 200; ++i)
                steps.push_back(millisecondsOf([&] { slider.changeRaw(int64_t(slider.raw) + 1); }));
            slider.endInteraction();
            std::printf("drag step median %8.4f ms  p95 %8.4f ms (budget 2 ms)\n", percentile(steps, 0.5),
                percentile(steps, 0.95));

            // The same steps, each until the preview has drawn and presented the changed frame.
            int delivered = 0;
            const int owner = 0;
            Event::EventService::get()->addListener<Event::kPreviewFrameReady>(&owner, [&](int type, int) {
                if (type == Render::kPreviewTask)
                    ++delivered;
            });
            std::vector<double> shown;
            slider.beginInteraction();
            for (int i = 0; i < 50; ++i) {
                const int before = delivered;
                shown.push_back(millisecondsOf([&] {
                    slider.changeRaw(int64_t(slider.raw) + 1);
                    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                    while (delivered == before && std::chrono::steady_clock::now() < deadline)
                        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
                }));
            }
            slider.endInteraction();
            Event::EventService::get()->removeListeners(&owner);
            std::printf("drag step to preview frame median %8.2f ms  p95 %8.2f ms (budget 50 ms)\n",
                percentile(shown, 0.5), percentile(shown, 0.95));
        }
    });
}
