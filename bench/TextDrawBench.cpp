// Tagged text with an edge and a shadow drawn into a full-HD image, after the glyph cache
// is warm: the measuring pass and the drawing pass of one frame.
#include <QApplication>
#include <benchmark/benchmark.h>
#include <clocale>
#include <filesystem>

#include "media/Direct2DService.h"
#include "media/Direct3DService.h"
#include "media/ResourceBuffer.h"
#include "system/Config.h"
#include "media/TextDraw.h"
#include "system/FileName.h"

namespace {

Media::TextDraw::Parameters textParameters()
{
    Media::TextDraw::Parameters p;
    // 60 characters: Japanese and Latin, size, colour and font tags, two lines.
    p.text = u"<s48>吾輩は猫である。名前はまだ無い。<#ffcc00>Tarvok Plenar<#>\n"
             u"<s*1.5,Noto Sans CJK JP,B>どこで生れたか<s>とんと見当がつかぬ。ABCDE";
    p.font = u"Noto Sans CJK JP";
    p.size = 56.0f;
    p.edgeRatio = 0.08f;
    p.shadowAlpha = 0.0f;
    p.fillColor = {1, 1, 1, 1};
    p.edgeColor = {0, 0, 0, 1};
    return p;
}

void drawInto(benchmark::State& state, Platform::CanvasFormat format, float shadowAlpha)
{
    Platform::Canvas target(1920, 1080, format);
    auto p = textParameters();
    p.shadowAlpha = shadowAlpha;
    for (auto _ : state) {
        Media::TextDraw text(p);
        text.drawLines(nullptr);
        text.draw(target);
        benchmark::DoNotOptimize(target.bits());
    }
}

void BM_TaggedTextEdgeRgba16F(benchmark::State& state) { drawInto(state, Platform::CanvasFormat::Rgba16F, 0.0f); }
void BM_TaggedTextShadowRgba16F(benchmark::State& state) { drawInto(state, Platform::CanvasFormat::Rgba16F, 0.6f); }
void BM_TaggedTextEdgeBgra8(benchmark::State& state) { drawInto(state, Platform::CanvasFormat::Bgra8, 0.0f); }
void BM_TaggedTextShadowBgra8(benchmark::State& state) { drawInto(state, Platform::CanvasFormat::Bgra8, 0.6f); }

// The same drawn into a GPU image: drawn on the CPU, then uploaded whole.
void BM_TaggedTextShadowIntoGpuImage(benchmark::State& state)
{
    if (!Media::Direct3DService::get()) {
        state.SkipWithError("no GPU device");
        return;
    }
    Media::ResourceBuffer target(1920, 1080);
    auto p = textParameters();
    p.shadowAlpha = 0.6f;
    for (auto _ : state) {
        Media::TextDraw text(p);
        text.drawLines(nullptr);
        text.draw(target);
    }
    Media::Direct3DService::Get().context().flush();
}

BENCHMARK(BM_TaggedTextEdgeRgba16F)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TaggedTextShadowRgba16F)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TaggedTextEdgeBgra8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TaggedTextShadowBgra8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TaggedTextShadowIntoGpuImage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The device warnings answer themselves instead of waiting for a click.
    qputenv("TARVOK2_AUTOMATION", "1");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    auto folder = std::filesystem::temp_directory_path() / "tarvok2-bench-text";
    std::filesystem::create_directories(folder);
    System::FileName::setVariableList({{u"%AppInstall%", folder.u16string()}, {u"%AppData%", folder.u16string()}});
    Media::Direct2DService::acquire();
    auto user = System::Config::acquireUserDocument();
    bool gpu = false;
    try {
        Media::Direct3DService::acquire();
        gpu = true;
    } catch (const std::exception&) {
        // Without a device only the CPU benchmarks run.
    }
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    if (gpu)
        Media::Direct3DService::release();
    user.reset();
    Media::Direct2DService::release();
    std::filesystem::remove_all(folder);
    return 0;
}
