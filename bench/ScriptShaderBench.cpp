// Script GPU work at 1920 x 1080 beside a memcpy of the same bytes in the same run (ratio =
// memcpy time / our time): a script pixel shader pass (obj.pixelshader), and a pixel block
// read out and written back (obj.getpixeldata and obj.putpixeldata), with the bare transfers
// of the working-format picture under them (what the alpha conversions add is the rest).
// Also the first compiles of a script's pixel and compute shader, in ms.
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "media/ComputeShader.h"
#include "media/PixelShader.h"
#include "media/ResourceBuffer.h"
#include "render/RenderSection.h"
#include "render/ResourceCache.h"
#include "resource/ResourceService.h"
#include "script/ScriptBufferHost.h"
#include "script/ScriptBufferNames.h"
#include "script/ScriptPixel.h"
#include "script/ScriptShader.h"
#include "system/Config.h"
#include "system/Exception.h"
#include "system/Service.h"

#include "GpuBenchTiming.h"

namespace {

constexpr uint32_t kWidth = 1920, kHeight = 1080;

const char* kPixelShader = R"(
Texture2D src : register(t0);
SamplerState smp : register(s0);
cbuffer c : register(b0) { float4 tint; };
float4 tinted(float4 pos : SV_Position, float2 uv : TEXCOORD) : SV_Target { return src.Sample(smp, uv) * tint; }
)";
const char* kComputeShader = R"(
RWTexture2D<float4> dst : register(u0);
[numthreads(8, 8, 1)] void fill(uint3 id : SV_DispatchThreadID) { dst[id.xy] = float4(0, 1, 0, 1); }
)";

// One effect run: an object image, a section with a named-buffer cache and the script's shaders.
class BenchRun : public Plugin::ScriptBufferHost {
public:
    BenchRun() { section.cache = &cache; }
    Media::ResourceBuffer* objectImage() override { return object.get(); }
    void setObjectImage(std::unique_ptr<Media::ResourceBuffer> image) override { object = std::move(image); }
    Render::RenderSection& renderSection() override { return section; }
    std::shared_ptr<Media::ResourceBuffer>& drawingTarget() override { return target; }
    Plugin::ScriptPixelOptions& pixelOptions() override { return options; }
    Plugin::ScriptPixelCache& pixelCache() override { return pixels; }
    void refreshObjectFields() override {}
    void setDrawn() override {}
    std::u16string_view scriptName() override { return u"bench"; }
    std::u16string_view scriptFolder() override { return u""; }
    Media::PixelShader* findPixelShader(std::string_view) override { return &pixel; }
    Media::ComputeShader* findComputeShader(std::string_view) override { return &compute; }

    std::unique_ptr<Media::ResourceBuffer> object;
    Render::ResourceCache cache{int64_t(1) << 26};
    Render::RenderSection section;
    std::shared_ptr<Media::ResourceBuffer> target;
    Plugin::ScriptPixelOptions options;
    Plugin::ScriptPixelCache pixels;
    Media::PixelShader pixel;
    Media::ComputeShader compute;
};

double millisecondsOf(const std::function<void()>& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main()
{
    setenv("VK_ICD_FILENAMES", "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json", 0);
    auto user = System::Config::acquireUserDocument();
    System::ServiceHolder<Media::Direct3DService> service;
    System::ServiceHolder<Resource::ResourceService> resources(u"", u"");
    auto& context = service->context();

    BenchRun run;
    std::printf("first compile, pixel shader    %8.1f ms\n",
        millisecondsOf([&] { run.pixel.compile("bench.tinted", kPixelShader, "tinted"); }));
    std::printf("first compile, compute shader  %8.1f ms\n",
        millisecondsOf([&] { run.compute.compile("bench.fill", kComputeShader, "fill"); }));

    std::vector<uint8_t> block(size_t(kWidth) * kHeight * 4);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(i * 13);
    run.object = std::make_unique<Media::ResourceBuffer>(kWidth, kHeight);
    Plugin::ScriptPixel::putPixelData(run, "object", block.data(), block.size(), kWidth, kHeight, 28);
    Plugin::getWriteBuffer(run, "tempbuffer", kWidth, kHeight);

    // The pass writes tempbuffer from the object, as obj.pixelshader("tinted", "tempbuffer", "object", {...}).
    const size_t frameBytes = size_t(kWidth) * kHeight * 8;
    GpuBenchTiming::report("obj.pixelshader", frameBytes, [&] {
        Plugin::ScriptShader::PixelCall call;
        call.shader = "tinted";
        Plugin::appendShaderBuffer(run, call.outputs, "tempbuffer");
        Plugin::appendShaderBuffer(run, call.inputs, "object");
        call.constants = {1, 0.5f, 0.5f, 1};
        Plugin::ScriptShader::runPixelShader(run, call);
        context.flush();
    });
    GpuBenchTiming::report("obj.computeshader", frameBytes, [&] {
        Plugin::ScriptShader::ComputeCall call;
        call.shader = "fill";
        Plugin::appendShaderBuffer(run, call.outputs, "tempbuffer");
        call.x = kWidth / 8;
        call.y = kHeight / 8 + 1;
        Plugin::ScriptShader::runComputeShader(run, call);
        context.flush();
    });
    // Bytes moved: the block out and back in.
    std::vector<uint8_t> out;
    GpuBenchTiming::report("getpixeldata+putpixeldata", block.size() * 2, [&] {
        Plugin::ScriptPixel::getPixelData(run, "object", 28, [&](size_t n) {
            out.resize(n);
            return static_cast<void*>(out.data());
        });
        Plugin::ScriptPixel::putPixelData(run, "object", out.data(), out.size(), kWidth, kHeight, 28);
        context.flush();
    });
    // Each half alone.
    GpuBenchTiming::report("getpixeldata", block.size(), [&] {
        Plugin::ScriptPixel::getPixelData(run, "object", 28, [&](size_t n) {
            out.resize(n);
            return static_cast<void*>(out.data());
        });
    });
    GpuBenchTiming::report("putpixeldata", block.size(), [&] {
        Plugin::ScriptPixel::putPixelData(run, "object", out.data(), out.size(), kWidth, kHeight, 28);
        context.flush();
    });
    // The bare transfers of the working-format picture under them, with no conversion.
    GpuBenchTiming::report("  transfer out alone", block.size(), [&] {
        context.readBackWith(*run.object->getTexture(), [](const uint8_t*, size_t) {});
    });
    GpuBenchTiming::report("  transfer in alone", block.size(), [&] {
        context.uploadWith(*run.object->getTexture(), [](uint8_t*, size_t) {});
        context.flush();
    });
    return 0;
}
