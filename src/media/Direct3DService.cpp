/*
 * Owns the GPU device and the pipeline state bound on its context. The constructor loads the
 * settings, then makes the device at once or starts making it ahead, in which case waitForDevice
 * collects it later. Draw helpers set targets, storage images and vertices under the context's
 * lock. The bind methods remember the last object bound and skip a repeated bind, so objects that
 * go away or state changed elsewhere must be reported through forgetShader or resetBindingCache.
 * The destructor releases the shared GPU objects before the device.
 */
#include "media/Direct3DService.h"

#include "media/YUVformat.h"

#include "platform/gpu/GpuDriverLoading.h"

#include <cstdlib>
#include <stdexcept>

#include "media/ComputeShader.h"
#include "media/PixelShader.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "media/ResourceConvert.h"
#include "media/ScreenQuad.h"
#include "media/VertexBufferCommon.h"
#include "media/VertexShader.h"
#include "platform/ui/MessageBox.h"
#include "shader/BlendStateList.h"
#include "shader/RasterizerStateList.h"
#include "shader/SamplerStateList.h"
#include "system/Exception.h"
#include "system/Log.h"
#include "system/SettingService.h"
#include "system/Text.h"
#include "system/TranslateService.h"

namespace Media {
namespace {

constexpr const char* kPlace = "Media::Direct3DService::Direct3DService";
constexpr int32_t kFail = static_cast<int32_t>(0x80004005);

// The formats whose support start-up reports, in this order.
const struct {
    const char* name;
    int format;
} kReportedFormats[] = {
    {"DXGI_FORMAT_R8G8B8A8_UNORM", 28},
    {"DXGI_FORMAT_B8G8R8A8_UNORM", 87},
    {"DXGI_FORMAT_A8_UNORM", 65},
    {"DXGI_FORMAT_R16G16B16A16_FLOAT", 10},
    {"DXGI_FORMAT_G8R8_G8B8_UNORM", 69},
    {"DXGI_FORMAT_R16G16B16A16_UNORM", 11},
    {"DXGI_FORMAT_R16G16B16A16_SNORM", 13},
};

// A key with empty text gives emptyValue, so a blank setting does not turn into format 0.
int32_t readFormat(const System::IniFile::SectionRef& section, const char* key, int32_t emptyValue)
{
    const auto& value = section.findValue(key);
    return value.text.empty() ? emptyValue : value.toInt();
}

bool validationWanted()
{
    // Unset, empty or any text starting with "0" means off; "1" or "yes" means on.
    const char* flag = std::getenv("TARVOK2_GPU_VALIDATION");
    return flag && *flag && *flag != '0';
}

} // namespace

Direct3DService& Direct3DService::Get()
{
    auto* service = get();
    if (!service)
        throw System::Exception::make("Media::Direct3DService::Get", "Direct3D service not started.");
    return *service;
}

Direct3DService::Direct3DService(DeviceMaking making)
{
    auto& user = System::Config::userDocument();
    config.load(user);
    // Made after the load, so it starts from the values just read.
    configSaver = std::make_unique<System::Config::SectionSaver>(config, user);

    if (auto* settings = Setting::SettingService::get()) {
        // The colour tables come first: what start-up binds after this service (the names
        // the YUV menu and the project files use) reads them, and a bad line stops start-up
        // before any device is made. A service started without the setting service (tools,
        // tests) has its tables loaded by whoever starts it.
        YUVformat::InitializeColorTable();
        auto section = settings->config();
        PixelFormat = readFormat(section, "PixelFormat", 10);
        MaskFormat = readFormat(section, "MaskFormat", 65);
        ShadowBufferSize = section.getValue("ShadowBufferSize").toInt();
    } else
        ShadowBufferSize = 2048;
    sampleDesc = {1, 0};

    Platform::GpuDeviceOptions options;
    options.validation = validationWanted();
    options.validationMessage = [](const char* message) {
        System::Log::error("Media::Direct3DService", "vulkan validation: %s", message);
    };
    // With a valid future the constructor ends here, before the device exists and without a
    // report. Without one the device is made below as usual.
    if (making == DeviceMaking::Ahead) {
        madeAhead = Platform::makeGpuDeviceAhead(options);
        if (madeAhead.valid())
            return;
    }
    try {
        gpu = std::make_unique<Platform::GpuDevice>(options);
    } catch (const std::exception& e) {
        // The cause goes to the log only; callers see the same fixed error whatever went wrong.
        System::Log::error(kPlace, "%s", e.what());
        throw System::Exception::makeHResult("D3D11CreateDevice", kPlace, kFail);
    }
    // Stored after gpu is set, with release order, so a thread that reads true with acquire order
    // also sees the finished pointer.
    ready.store(true, std::memory_order_release);
    reportDevice();
}

// Collects the device made ahead. The first caller waits on the future while others block in
// call_once; later calls skip straight to the check of gpu.
Platform::GpuDevice& Direct3DService::waitForDevice()
{
    std::call_once(taken, [this] {
        // Nothing was made ahead, so gpu stays as the constructor left it.
        if (!madeAhead.valid())
            return;
        try {
            gpu = madeAhead.get();
            ready.store(true, std::memory_order_release);
        } catch (const std::exception& e) {
            // Caught inside the once block so that it counts as done. gpu stays null, and this
            // caller and later ones get the error thrown below.
            System::Log::error(kPlace, "%s", e.what());
        }
    });
    if (!gpu)
        throw System::Exception::makeHResult("D3D11CreateDevice", kPlace, kFail);
    return *gpu;
}

void Direct3DService::reportDevice()
{
    // Must come first, since the lines below and logDevice use gpu directly.
    device();
    if (reported)
        return;
    reported = true;
    const auto& info = gpu->info();
    System::Log::info(kPlace, "D3D feature level : 0x%08x", info.featureLevel);
    // A Vulkan version packs the major number from bit 22, the minor in bits 12 to 21 and the
    // patch in the low 12 bits: 0x00403000 prints as 1.3.0.
    System::Log::info(kPlace, "D3D device : %s (Vulkan %u.%u.%u)", info.name.c_str(), info.apiVersion >> 22,
        (info.apiVersion >> 12) & 0x3ff, info.apiVersion & 0xfff);
    logDevice();
}

void Direct3DService::logDevice()
{
    const auto& info = gpu->info();
    // Rasterizer-ordered views need fragment-shader interlock.
    System::Log::info(kPlace, "D3D ROVsSupported : %d", info.fragmentShaderInterlock ? 1 : 0);
    // Only a warning: start-up goes on after the message box. The built-in text is shown unless a
    // translation service is active.
    if (!info.fragmentShaderInterlock) {
        // The first line names what the GPU lacks in this system's own terms.
        std::u16string text = u"Vulkan: ordered pixel access (fragment shader interlock) not supported.\n\n"
                              u"一部の機能が正しく動作しない可能性があります";
        if (Translate::TranslateService::isActive())
            if (auto* translate = Translate::TranslateService::get())
                text = translate->translate(Translate::TranslateService::Message, text.c_str());
        Platform::showMessageBox(u"Tarvok Plenar2", text, Platform::MessageIcon::Warning);
    }
    for (const auto& f : kReportedFormats)
        System::Log::info(kPlace, "D3D %s Texture2D Supported : %d", f.name, gpu->formatSupported(f.format) ? 1 : 0);
}

Direct3DService::~Direct3DService()
{
    // A device still being made ahead is waited for, so that it goes here like one made now
    // (one that could not be made was reported where it was waited for).
    try {
        // Still valid only if nobody has collected the device yet.
        if (madeAhead.valid())
            waitForDevice();
    } catch (const std::exception&) {
    }
    // A destructor must not let an exception out, so a failure here is logged instead.
    try {
        // The saver was built on config, so it goes before config's parameters are destroyed.
        configSaver.reset();
        config.destroyParameterList();
        // Shared GPU objects made on first use go before the device.
        ResourceConvert::releaseShared();
        ScreenQuad::releaseShared();
        Shader::BlendStateList::shared().releaseAll();
        Shader::RasterizerStateList::shared().releaseAll();
        Shader::SamplerStateList::shared().releaseAll();
        // Last, because the objects released above were made on this device.
        gpu.reset();
    } catch (const std::exception& e) {
        System::Log::error("Media::Direct3DService::~Direct3DService", "%s", e.what());
    }
}

void Direct3DService::setRenderTarget(ResourceBuffer& buffer)
{
    // The view is prepared before the texture is handed to the context.
    buffer.createRenderTargetView();
    context().setRenderTarget(buffer.getTexture());
}

void Direct3DService::setRenderBufferTarget(RenderBuffer& buffer)
{
    buffer.createRenderTargetView();
    context().setRenderTarget(buffer.getTexture());
}

// Sets the target together with storage images for ordered pixel access. Slot 0 is left alone:
// views[0] goes to slot 1, views[1] to slot 2. A null entry, or a null array, clears its slots,
// and slots past count keep what they had.
void Direct3DService::setRenderBufferTargetWithUAVs(RenderBuffer& buffer, uint32_t count, ResourceBuffer* const* views)
{
    auto& c = context();
    auto lock = c.lock();
    setRenderBufferTarget(buffer);
    // Entries that would fall beyond the last storage slot are ignored without an error.
    for (uint32_t i = 0; i < count && i + 1 < Platform::kGpuStorageSlots; ++i) {
        ResourceBuffer* view = views ? views[i] : nullptr;
        if (view)
            view->createUnorderedAccessView();
        c.setStorageImage(i + 1, view ? view->getTexture() : nullptr);
    }
}

void Direct3DService::setComputeUnorderedAccessView(uint32_t slot, ResourceBuffer& buffer)
{
    buffer.createUnorderedAccessView();
    context().setComputeStorageImage(slot, buffer.getTexture());
}

void Direct3DService::unbindRenderTarget()
{
    auto& c = context();
    auto lock = c.lock();
    c.setRenderTarget(nullptr);
    // Clears the slots that setRenderBufferTargetWithUAVs can fill, starting at 1 as it does.
    for (uint32_t i = 1; i < Platform::kGpuStorageSlots; ++i)
        c.setStorageImage(i, nullptr);
}

void Direct3DService::drawVertexBuffer(const VertexBufferCommon& buffer)
{
    auto& c = context();
    // Setting the vertices and drawing must stay together, or another thread could replace the
    // vertices before the draw.
    auto lock = c.lock();
    c.setVertices(buffer.data(), buffer.getCount(), buffer.getStride(), buffer.getTopology());
    c.draw(buffer.getCount(), 0);
}

void Direct3DService::drawVertices(const void* vertices)
{
    auto& c = context();
    auto lock = c.lock();
    // One triangle: the caller must supply three vertices of 28 bytes each, 84 bytes in all.
    c.setVertices(vertices, 3, 28, Platform::GpuTopology::TriangleStrip);
    c.draw(3, 0);
}

// Compares by address, remembers the new object and counts the change in binds; false means the
// context already has it. The callers hold the context's lock, which guards both the remembered
// pointers and the count.
template <class T>
bool Direct3DService::changed(const T*& bound, const T* wanted)
{
    if (wanted == bound)
        return false;
    bound = wanted;
    ++binds;
    return true;
}

void Direct3DService::bindVertexShader(const VertexShader* shader)
{
    auto lock = context().lock();
    // The input layout belongs to the vertex shader, so the two are set in one call; null clears
    // both.
    if (changed(boundVertexShader, shader))
        context().setVertexShader(shader ? shader->getShader() : nullptr, shader ? &shader->getInputLayout() : nullptr);
}

void Direct3DService::bindPixelShader(const PixelShader* shader)
{
    auto lock = context().lock();
    if (changed(boundPixelShader, shader))
        context().setPixelShader(shader ? shader->getShader() : nullptr);
}

void Direct3DService::bindComputeShader(const ComputeShader* shader)
{
    auto lock = context().lock();
    if (changed(boundComputeShader, shader))
        context().setComputeShader(shader ? shader->getShader() : nullptr);
}

void Direct3DService::bindBlendState(const Platform::GpuBlendState* state, const float* factor)
{
    auto lock = context().lock();
    // A factor always reaches the pipeline, so the state is bound again with it.
    const bool differs = changed(boundBlendState, state);
    // changed has counted a new state already; this counts the repeat bind made only for the
    // factor.
    if (!differs && factor)
        ++binds;
    if (differs || factor)
        context().setBlendState(state, factor);
}

void Direct3DService::bindRasterizerState(const Platform::GpuRasterizerState* state)
{
    auto lock = context().lock();
    if (changed(boundRasterizerState, state))
        context().setRasterizerState(state);
}

void Direct3DService::bindPixelSampler0(Platform::GpuSampler* sampler)
{
    auto lock = context().lock();
    // Only sampler slot 0 is remembered here.
    if (changed(boundSampler0, static_cast<const Platform::GpuSampler*>(sampler)))
        context().setSampler(0, sampler);
}

// Drops a shader from the remembered bindings. A new shader could be created at the same address,
// compare equal and never reach the context; after this its next bind goes through. Nothing is
// unbound on the context itself.
void Direct3DService::forgetShader(const void* shader)
{
    auto lock = context().lock();
    if (shader == boundVertexShader)
        boundVertexShader = nullptr;
    if (shader == boundPixelShader)
        boundPixelShader = nullptr;
    if (shader == boundComputeShader)
        boundComputeShader = nullptr;
}

void Direct3DService::resetBindingCache()
{
    // Afterwards the next bind of each kind with a non-null object reaches the context, even if it
    // is the same object as before. The context's own state and the binds count are untouched.
    auto lock = context().lock();
    boundVertexShader = nullptr;
    boundPixelShader = nullptr;
    boundComputeShader = nullptr;
    boundBlendState = nullptr;
    boundRasterizerState = nullptr;
    boundSampler0 = nullptr;
}

} // namespace Media
