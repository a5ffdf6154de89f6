// Pixel conversions of a 1920 x 1080 frame, each beside a plain memcpy of the frame's
// bytes: on the GPU (lavapipe where there is no GPU) the upload from BGRA8 and YUY2 into
// the working format and the read-back to BGRA8 and YUY2; on the CPU the same
// conversions as reference code, and the DIB export of a BGRA8 frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <QGuiApplication>
#include <vector>

#include "media/ImageBuffer.h"
#include "media/ImageConvert.h"
#include "media/PixelFormat.h"
#include "media/ResourceConvert.h"
#include "system/Config.h"
#include "system/Service.h"
#include "system/IniFile.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;

// Builds a test picture in the given format. Its contents depend only on the byte index, so every
// benchmark that asks for the same format converts identical bytes.
std::shared_ptr<Media::ImageBuffer> frame(int32_t format)
{
    auto image = Media::ImageBuffer::makeShared(format, kWidth, kHeight);
    // The cast keeps the low eight bits, so values wrap: index 36 gives 255 and index 37 gives
    // 262, stored as 6. In a four-byte format the alpha bytes vary too (24, then 52), so the
    // conversions do not see one constant alpha.
    for (size_t i = 0; i < image->byteSize(); ++i)
        image->data()[i] = static_cast<uint8_t>(i * 7 + 3);
    return image;
}

// Both directions are built on the first call and live until the program exits, so callers may
// keep a reference or pass the address of a member into their loops.
const Media::YUVformat::ColorValues& bt601(Media::YUVformat::Direction direction)
{
    static const Media::YUVformat::ColorValues toRgb(Media::YUVformat::Direction::kYuvToRgb,
        System::IniFile::VALUE("BT.601,0,1.0,0.0,1.402,1.0,-0.344136,-0.714136,1.0,1.772,0.0", nullptr, 0));
    // The nine numbers are three rows of a matrix. The luma row adds up to 1 and each chroma row
    // to 0, so a grey pixel keeps its brightness and gets no colour.
    static const Media::YUVformat::ColorValues toYuv(Media::YUVformat::Direction::kRgbToYuv,
        System::IniFile::VALUE("BT.601,0,0.299,0.587,0.114,-0.168736,-0.331264,0.5,0.5,-0.418688,-0.081312",
            nullptr, 0));
    return direction == Media::YUVformat::Direction::kYuvToRgb ? toRgb : toYuv;
}

// The yardstick copies a frame in the working format, not the smaller 8-bit one.
void BM_Memcpy(benchmark::State& state)
{
    auto source = frame(Media::PixelFormat::kRGBA16F);
    std::vector<uint8_t> target(source->byteSize());
    for (auto _ : state) {
        std::memcpy(target.data(), source->data(), source->byteSize());
        // Makes the compiler treat the copied bytes as read, otherwise it could drop a copy whose
        // target is never used.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source->byteSize()));
}

void BM_ToWorkingFromBGRA8(benchmark::State& state)
{
    auto source = frame(Media::PixelFormat::kBGRA8);
    for (auto _ : state)
        benchmark::DoNotOptimize(Media::ImageConvert::toWorking(*source, nullptr));
}

void BM_ToWorkingFromYUY2(benchmark::State& state)
{
    auto source = frame(Media::PixelFormat::kYUY2);
    const auto& block = bt601(Media::YUVformat::Direction::kYuvToRgb).limited;
    for (auto _ : state)
        benchmark::DoNotOptimize(Media::ImageConvert::toWorking(*source, &block));
}

void BM_FromWorkingToBGRA8(benchmark::State& state)
{
    // The conversion to the working format happens once, before the loop, so only the way back is
    // timed.
    auto working = Media::ImageConvert::toWorking(*frame(Media::PixelFormat::kBGRA8), nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(Media::ImageConvert::fromWorking(*working, Media::PixelFormat::kBGRA8, true, nullptr));
}

void BM_FromWorkingToYUY2(benchmark::State& state)
{
    auto working = Media::ImageConvert::toWorking(*frame(Media::PixelFormat::kBGRA8), nullptr);
    const auto& block = bt601(Media::YUVformat::Direction::kRgbToYuv).limited;
    for (auto _ : state)
        benchmark::DoNotOptimize(Media::ImageConvert::fromWorking(*working, Media::PixelFormat::kYUY2, false, &block));
}

void BM_DibExportBGRA8(benchmark::State& state)
{
    auto source = frame(Media::PixelFormat::kBGRA8);
    Media::BitmapInfoHeader header;
    // Must come before the buffer is made: biSizeImage, filled in here, sets its size.
    Media::ImageBuffer::getBitmapInfoHeader(header, source->format(), kWidth, kHeight);
    std::vector<uint8_t> bits(header.biSizeImage);
    for (auto _ : state) {
        source->convertTo(header, bits.data(), bits.size());
        benchmark::ClobberMemory();
    }
}

// The GPU service and the converter, made once for the GPU benchmarks.
struct Gpu {
    Gpu()
    {
        System::IniFile ini;
        ini.loadMemory("[YUV2RGB]\r\n0=BT.601,0,1.0,0.0,1.402,1.0,-0.344136,-0.714136,1.0,1.772,0.0\r\n"
                       "[RGB2YUV]\r\n0=BT.601,0,0.299,0.587,0.114,-0.168736,-0.331264,0.5,0.5,-0.418688,-0.081312\r\n");
        Media::YUVformat::InitializeColorTable(ini);
        System::Service<Media::Direct3DService>::acquire();
        convert = std::make_unique<Media::ResourceConvert>();
    }
    // Member initialisers run before the constructor body, so the user document is already held
    // when the service is acquired. Members are destroyed in reverse order, so the converter goes
    // before it.
    std::shared_ptr<System::IniFile> user = System::Config::acquireUserDocument();
    std::unique_ptr<Media::ResourceConvert> convert;

    static Gpu& get()
    {
        // Built on the first call, so a run filtered to CPU benchmarks never starts the GPU
        // service.
        static Gpu gpu;
        return gpu;
    }
};

void gpuUpload(benchmark::State& state, int32_t format)
{
    auto source = frame(format);
    auto& gpu = Gpu::get();
    for (auto _ : state) {
        auto buffer = gpu.convert->convert(*source, {});
        // Flushed inside the loop so that each upload's commands are submitted within its own
        // iteration.
        Media::Direct3DService::Get().context().flush();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source->byteSize()));
}

void BM_GpuUploadBGRA8(benchmark::State& state) { gpuUpload(state, Media::PixelFormat::kBGRA8); }
void BM_GpuUploadYUY2(benchmark::State& state) { gpuUpload(state, Media::PixelFormat::kYUY2); }

void gpuReadBack(benchmark::State& state, int32_t format)
{
    auto& gpu = Gpu::get();
    auto working = gpu.convert->convert(*frame(Media::PixelFormat::kBGRA8), {});
    for (auto _ : state)
        benchmark::DoNotOptimize(gpu.convert->readBack(*working, format, false));
    // Counts working-format bytes, 8 per pixel, whatever the target format, while gpuUpload counts
    // its source's bytes. Widening first matters: 130 iterations of 16,588,800 bytes already
    // exceed 32 bits signed.
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 8);
}

void BM_GpuReadBackBGRA8(benchmark::State& state) { gpuReadBack(state, Media::PixelFormat::kBGRA8); }
void BM_GpuReadBackYUY2(benchmark::State& state) { gpuReadBack(state, Media::PixelFormat::kYUY2); }

} // namespace

// Wall time is used for the GPU runs because work done off the calling thread is missing from that
// thread's processor time.
BENCHMARK(BM_GpuUploadBGRA8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GpuUploadYUY2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GpuReadBackBGRA8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GpuReadBackYUY2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToWorkingFromBGRA8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToWorkingFromYUY2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FromWorkingToBGRA8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FromWorkingToYUY2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DibExportBGRA8)->Unit(benchmark::kMillisecond);
int main(int argc, char** argv)
{
    // The GPU service may show its start-up warning: headless, answered by default.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TARVOK2_AUTOMATION", "1");
    // Qt reads the platform variable while constructing this object, so the environment has to be
    // set earlier. It also has to exist before the benchmarks run, since the first GPU one starts
    // the service.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
