// Particle and scene-change drawing at 1920 x 1080 on the working format, each beside a
// memcpy of the frame's bytes in the same run: 10,000 particles in one draw (goal: under
// 10 ms a frame) and every transition half way through (goal: under 33 ms each; the two blur
// transitions cost what their filters cost and are measured where the registry is up).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GpuBenchTiming.h"
#include "edit/Scene.h"
#include "effect/EffectItem.h"
#include "effect/EffectItemSelect.h"
#include "effect/object/ParticleOutput.h"
#include "effect/object/SceneChange.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "media/VertexList.h"
#include "render/RenderSection.h"
#include "render/RenderVideoWorker.h"
#include "resource/ResourceService.h"
#include "system/Config.h"
#include "system/Service.h"

namespace {

constexpr uint32_t kWidth = 1920, kHeight = 1080;

// The pass time from the ratio the report measured and a memcpy time of this run.
void budget(const std::string& name, double ratio, double copySeconds, double goalMs, double processorSeconds)
{
    const double ms = copySeconds / ratio * 1e3;
    std::printf("  %-28s %7.2f ms (%.1f ms processor time), goal under %.0f ms: %s\n", name.c_str(), ms,
        processorSeconds * 1e3, goalMs, ms < goalMs ? "met" : "NOT MET");
}

// The processor time of every thread of the process (the software rasteriser's included)
// per run of the pass: steadier than the wall clock on a machine other work shares.
double processorSecondsPerRun(const std::function<void()>& pass)
{
    constexpr int kRuns = 5;
    auto now = [] {
        timespec t{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    };
    const double start = now();
    for (int i = 0; i < kRuns; ++i)
        pass();
    return (now() - start) / kRuns;
}

double copySecondsOf(size_t bytes)
{
    std::vector<uint8_t> from(bytes, 1), to(bytes);
    return GpuBenchTiming::secondsPerRun([&] {
        std::memcpy(to.data(), from.data(), bytes);
        from[0] = to[bytes - 1];
    });
}

} // namespace

// Optional arguments name the cases to run ("particles", or transition numbers, "wipe"),
// for profiling one of them; none runs every case.
int main(int argc, char** argv)
{
    const std::vector<std::string> only(argv + 1, argv + argc);
    auto chosen = [&](const std::string& name) {
        return only.empty() || std::find(only.begin(), only.end(), name) != only.end();
    };
    setenv("VK_ICD_FILENAMES", "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json", 0);
    auto user = System::Config::acquireUserDocument();
    System::ServiceHolder<Media::Direct3DService> service;
    Resource::ResourceService::acquire(u"", u"");
    {
        auto& context = service->context();
        const size_t bytes = size_t(kWidth) * kHeight * 8;
        const double copySeconds = copySecondsOf(bytes);
        Media::RenderBuffer frame(10, {1, 0});
        frame.createTexture2D(kWidth, kHeight);
        frame.createRenderTargetView();

        auto newScene = [] {
            auto scene = std::make_shared<Edit::Scene>(0, 0);
            scene->width = int32_t(kWidth);
            scene->height = int32_t(kHeight);
            return scene;
        };

        // 500 particles a second for 20 seconds: 10,000 in the frame.
        if (chosen("particles")) {
            auto scene = newScene();
            Edit::ObjectRef object = scene->createObject(0, 0, 999);
            auto particles = std::make_shared<Effect::ParticleOutput>();
            particles->findItem(u"出力頻度")->fromString("500");
            particles->findItem(u"拡散角度")->fromString("360");
            object->effects = {particles};
            scene->rebuild();
            Render::RenderSection section(scene.get(), 600);
            section.setObject(object);
            section.makeSectionList(Render::RenderSection::kVideo);
            section.time = 600;
            section.state.target = &frame;
            Media::ResourceBuffer picture(8, 8);
            const float white[4] = {1, 1, 1, 1};
            picture.clear(white);
            auto pass = [&] {
                particles->outputVideo(section, frame, picture);
                context.flush();
            };
            const double ratio = GpuBenchTiming::report("10,000 particles", bytes, pass);
            budget("10,000 particles", ratio, copySeconds, 10, processorSecondsPerRun(pass));
            // The share of the CPU: the vertex list alone.
            auto quad = std::make_shared<Media::VertexListQuadPosUv>();
            quad->vertices.resize(4, Media::XYZ_UV{0, 0, 0, 0, 0, 1, 0});
            const double building = GpuBenchTiming::secondsPerRun([&] { particles->emitParticles(section, quad, 500); });
            std::printf("  %-28s %7.2f ms of it building the vertex list\n", "10,000 particles", building * 1e3);
            section.mesh.reset();
        }

        // Each transition at t = 0.5: frame 4 of an object over frames 0 to 8.
        auto scene = newScene();
        Edit::ObjectRef object = scene->createObject(1, 0, 8);
        auto change = std::make_shared<Effect::SceneChange>();
        change->createCommonResource();
        object->effects = {change};
        scene->rebuild();
        Render::RenderSection section(scene.get(), 4);
        section.setObject(object);
        section.state.target = &frame;
        auto before = std::make_shared<Render::RenderVideoWorker::RenderingBuffer>(10, Media::Direct3DService::SampleDesc{1, 0});
        before->createTexture2D(kWidth, kHeight);
        before->createRenderTargetView();
        section.preInputBuffer = before;
        auto& kind = dynamic_cast<Effect::EffectItemSelect&>(*change->findItem(u"種類"));
        const auto& table = Effect::SceneChange::defineList();
        // The blur transitions need the registry's default filters (not made here); the
        // first wipe stands for the mask wipes.
        for (int32_t value = 0; value <= int32_t(table.size()); ++value) {
            if (value == 11 || value == 12 || !chosen(value < int32_t(table.size()) ? std::to_string(value) : "wipe"))
                continue;
            kind.value = value;
            // Sharp masks: the softening filters are the registry's, not made here.
            change->findItem(u"ぼかし")->fromString("0");
            const std::string name =
                value < int32_t(table.size()) ? "transition " + std::to_string(value) : std::string("wipe 0");
            auto pass = [&] {
                change->controlVideo(section);
                context.flush();
            };
            const double ratio = GpuBenchTiming::report(name.c_str(), bytes, pass);
            budget(name, ratio, copySeconds, 33, processorSecondsPerRun(pass));
        }
    }
    Resource::ResourceService::release();
    return 0;
}
