// Tagged text with an edge and a shadow drawn into a full-HD image, after the glyph cache
// is warm: the measuring pass and the drawing pass of one frame.
#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <clocale>
#include <filesystem>

#include "media/Direct2DService.h"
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

BENCHMARK(BM_TaggedTextEdgeRgba16F)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TaggedTextShadowRgba16F)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TaggedTextEdgeBgra8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TaggedTextShadowBgra8)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    auto folder = std::filesystem::temp_directory_path() / "tarvok2-bench-text";
    std::filesystem::create_directories(folder);
    System::FileName::setVariableList({{u"%AppInstall%", folder.u16string()}, {u"%AppData%", folder.u16string()}});
    Media::Direct2DService::acquire();
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    Media::Direct2DService::release();
    std::filesystem::remove_all(folder);
    return 0;
}
