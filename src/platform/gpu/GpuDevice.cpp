/*
 * Sets up Vulkan for the GPU layer: picks a device, makes and releases images, shaders, samplers,
 * states and host buffers, and keeps images for reuse. A loading thread can make an instance and
 * then the first device early; the GpuDevice constructor takes that instance, and current() waits
 * while a device asked of the thread is being made. createImage takes an image of the same key
 * from the pool or makes a new one, and pool() keeps returned images up to a byte limit.
 * cacheMutex guards the pool, its index, its byte count and the id counter. Images, shaders and
 * samplers ask alive() before they release anything, so nothing is called on a device that is
 * gone.
 */
#include "platform/gpu/GpuDevice.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/gpu/GpuDriverLoading.h"
#include "platform/gpu/GpuImagePool.h"
#include "platform/gpu/GpuInternal.h"
#include "platform/os/LargePages.h"

namespace Platform {
namespace {

// What current() returns. The constructor stores it as its last step and the destructor clears it
// if it still names that device; atomic because the loading thread may store it while other
// threads read it.
std::atomic<GpuDevice*> currentDevice{nullptr};

// 536,870,912 bytes. With the limit per image below, 3840 x 2160 x 8 = 66,355,200 bytes, eight of
// the largest pooled pictures fit and a ninth pushes the oldest out.
constexpr VkDeviceSize kPoolLimit = 512ull << 20; // pooled image memory kept for reuse
// Pictures up to a 4K frame of the working format are pooled; a larger one (a long text
// drawn whole) is rare enough that keeping it would only hold its memory.
constexpr VkDeviceSize kPooledImageLimit = 3840ull * 2160 * 8;
constexpr const char* kValidationLayer = "VK_LAYER_KHRONOS_validation";

// Vulkan calls this during the call it reports on. user is the Impl that the constructor gave as
// pUserData; the message is counted first, then its text goes to the callback in the options if
// one is set.
VKAPI_ATTR VkBool32 VKAPI_CALL onValidation(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
    VkDebugUtilsMessageTypeFlagsEXT, const VkDebugUtilsMessengerCallbackDataEXT* data, void* user)
{
    // The severity bits grow with the gravity of the message, so one comparison drops verbose and
    // info messages and lets warnings and errors through.
    if (severity < VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT)
        return VK_FALSE;
    auto* device = static_cast<GpuDevice::Impl*>(user);
    ++device->validationMessages;
    if (device->options.validationMessage)
        device->options.validationMessage(data->pMessage);
    // VK_FALSE lets the reported Vulkan call go on; VK_TRUE would make it fail.
    return VK_FALSE;
}

// What every instance of the program says about it (drivers may look up their settings by it).
VkApplicationInfo programInfo()
{
    VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
    app.pApplicationName = "Tarvok Plenar2";
    // The instance made ahead and the device's own share this version, which is why the first can
    // stand in for the second. The constructor relies on 1.3 for dynamic rendering.
    app.apiVersion = VK_API_VERSION_1_3;
    return app;
}

bool hasLayer(const char* name)
{
    // The first call gives the count and the second fills a list of that size. With no layers
    // installed the list is empty and the answer is false.
    uint32_t count = 0;
    vkEnumerateInstanceLayerProperties(&count, nullptr);
    std::vector<VkLayerProperties> layers(count);
    vkEnumerateInstanceLayerProperties(&count, layers.data());
    for (const auto& layer : layers)
        if (std::strcmp(layer.layerName, name) == 0)
            return true;
    return false;
}

bool hasExtension(VkPhysicalDevice physical, const char* name)
{
    // The null layer name asks for the extensions of the device itself, not for those of some
    // named layer. The count is asked first, as in hasLayer.
    uint32_t count = 0;
    vkEnumerateDeviceExtensionProperties(physical, nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> extensions(count);
    vkEnumerateDeviceExtensionProperties(physical, nullptr, &count, extensions.data());
    for (const auto& e : extensions)
        if (std::strcmp(e.extensionName, name) == 0)
            return true;
    return false;
}

// Maps the numbers in GpuSamplerDesc to Vulkan modes. A number without a case, such as 0, 3 or 5,
// clamps to the edge, so an unknown value still gives a valid sampler.
VkSamplerAddressMode toAddress(int value)
{
    switch (value) {
    case 1: return VK_SAMPLER_ADDRESS_MODE_REPEAT;
    case 2: return VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
    case 4: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_BORDER;
    default: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    }
}

} // namespace

// ---- driver loading ahead ---------------------------------------------------------------

namespace {

// Making the first instance loads every installed driver and lets each find its devices,
// a large part of the program's start-up. A bare instance made early on a thread does that
// work; it is kept until the device's own instance exists, so that the drivers stay loaded
// in between. The same thread then makes the first device when one is asked of it, so that
// no thread is started while it loads (a thread's start waits for a library being loaded).
class DriverLoading {
public:
    static DriverLoading& get()
    {
        // Made at the first call by whichever thread comes first; the language makes that
        // initialisation happen once. At exit its destructor joins a thread that is still there.
        static DriverLoading loading;
        return loading;
    }

    // Later calls do nothing, as started is never reset: at most one loading thread exists in the
    // life of the program.
    void start()
    {
        std::lock_guard lock(mutex);
        if (started)
            return;
        started = true;
        // From here on take() waits, until run() or the failure path below sets loaded again.
        loaded = false;
        try {
            // The thread is assigned with the mutex held, so the other methods, which lock first,
            // see either no thread or the finished object when they look at its id.
            thread = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            // No thread: the device loads the drivers itself.
            loaded = true;
        }
    }

    // Waits for the loading; the instance it made, which the caller destroys once its own
    // instance exists (none when nothing was started or it failed).
    VkInstance take()
    {
        std::unique_lock lock(mutex);
        // The loading thread itself comes here when it makes the device; by then run() has set
        // loaded, so it goes straight on to the instance.
        if (std::this_thread::get_id() != thread.get_id())
            changed.wait(lock, [this] { return loaded; });
        // The exchange gives the instance away once. A later caller gets null and makes an
        // instance of its own.
        return std::exchange(instance, VK_NULL_HANDLE);
    }

    // The device made on the loading thread; an invalid future when there is no such thread
    // or it was asked already.
    std::future<std::unique_ptr<GpuDevice>> makeDevice(const GpuDeviceOptions& options)
    {
        std::lock_guard lock(mutex);
        // Refused when no thread was started, when a device was asked before, or when finish() has
        // begun and the thread may already have left its wait. The invalid future tells the caller
        // to make the device itself.
        if (!thread.joinable() || request || closing)
            return {};
        request = std::make_unique<Request>();
        request->options = options;
        // The future is taken before the thread is woken, while the mutex is still held, so the
        // promise cannot be filled before the caller has its end of it.
        auto made = request->device.get_future();
        changed.notify_all();
        return made;
    }

    // Whether a device was asked of the thread; if so, waits until it is made (or failed).
    // Not on the thread itself, which may ask while it makes the device.
    bool waitForAskedDevice()
    {
        std::unique_lock lock(mutex);
        // On the loading thread the wait could not end, as that same thread sets answered. It gets
        // false, so current() gives it null while its device is being made.
        if (!request || std::this_thread::get_id() == thread.get_id())
            return false;
        changed.wait(lock, [this] { return answered; });
        return true;
    }

    // A program that ends before it makes a device waits for the thread; the drivers are
    // left to the process's end. Waited for before the program's exit: the libraries the
    // thread loads register their own ends, which run first at exit, and a thread still
    // loading them then never ends.
    void finish()
    {
        {
            // closing is set under the mutex so that run() cannot check its condition, miss the
            // change and then sleep on. The scope ends before the join because the thread needs
            // the mutex to wake.
            std::lock_guard lock(mutex);
            closing = true;
            changed.notify_all();
        }
        // After the first join the thread is no longer joinable, so a call from
        // endGpuDriverLoading() followed by the destructor's call does no harm.
        if (thread.joinable())
            thread.join();
    }
    ~DriverLoading() { finish(); }

private:
    // One order for a device: the options copied from the caller, and the promise through which
    // the device, or the exception that stopped it, gets back.
    struct Request {
        GpuDeviceOptions options;
        std::promise<std::unique_ptr<GpuDevice>> device;
    };

    // The thread's whole life: make the instance, publish it, sleep until a device is asked or the
    // program closes, then make that device and answer. It serves one request and ends.
    void run()
    {
        // The slow part runs without the mutex, so start() and makeDevice() do not block on the
        // loading; a request made meanwhile is found at the wait below.
        VkInstance made = VK_NULL_HANDLE;
        const VkApplicationInfo app = programInfo();
        VkInstanceCreateInfo info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
        info.pApplicationInfo = &app;
        if (vkCreateInstance(&info, nullptr, &made) == VK_SUCCESS) {
            uint32_t count = 0;
            // The count is not used. The call is made so that the drivers look for their devices
            // now and not when the real device is made.
            vkEnumeratePhysicalDevices(made, &count, nullptr);
        } else {
            made = VK_NULL_HANDLE; // the device's own attempt reports the failure
        }
        // Instance and flag change under one lock, so a waiter in take() that sees loaded also
        // sees the instance, or null if making it failed.
        std::unique_lock lock(mutex);
        instance = made;
        loaded = true;
        changed.notify_all();
        // The condition is tested before sleeping, so a request or a closing that came during the
        // loading is not missed. If both are set, the request is still carried out.
        changed.wait(lock, [this] { return request || closing; });
        if (!request)
            return;
        // The mutex must be free here: the GpuDevice constructor calls take(), which locks it
        // again on this same thread. Reading request without it works because makeDevice() never
        // replaces a request once set.
        lock.unlock();
        std::unique_ptr<GpuDevice> device;
        std::exception_ptr failure;
        try {
            device = std::make_unique<GpuDevice>(request->options);
        } catch (...) {
            // Nothing may escape from a thread function, as that would end the program. The
            // exception is kept and rethrown to whoever reads the future.
            failure = std::current_exception();
        }
        lock.lock();
        // Set after success and failure alike, so a thread waiting in waitForAskedDevice() cannot
        // hang. On success the constructor has already stored currentDevice, so that thread then
        // finds the device.
        answered = true;
        changed.notify_all();
        lock.unlock();
        // The promise is filled with the mutex released, so a thread woken by it can call back
        // into this class without waiting for this one.
        if (failure)
            request->device.set_exception(failure);
        else
            request->device.set_value(std::move(device));
    }

    // Guards the flags, the instance and the creation of the request.
    std::mutex mutex;
    // One condition serves several events (loaded, asked, answered, closing). That is why it is
    // notified with notify_all and every wait tests its own condition again.
    std::condition_variable changed;
    bool started = false;
    // True from the start so that take() returns at once, with null, when start() was never
    // called.
    bool loaded = true;
    bool closing = false;
    bool answered = false;
    std::thread thread;
    VkInstance instance = VK_NULL_HANDLE;
    // Set once and kept to the end. Its presence also tells makeDevice() that the one device was
    // already asked for.
    std::unique_ptr<Request> request;
};

} // namespace

// To be called early, before the first device is made: the time gained is whatever the thread has
// finished by then.
void startGpuDriverLoading() { DriverLoading::get().start(); }

void endGpuDriverLoading() { DriverLoading::get().finish(); }

// The caller must check valid() on the result: an invalid future means it has to make the device
// itself. A failure in the making is thrown by get().
std::future<std::unique_ptr<GpuDevice>> makeGpuDeviceAhead(const GpuDeviceOptions& options)
{
    return DriverLoading::get().makeDevice(options);
}

// ---- device -------------------------------------------------------------------------------

GpuDevice::GpuDevice(const GpuDeviceOptions& options) : data(std::make_unique<Impl>())
{
    auto& d = *data;
    // The drivers loaded ahead stay loaded while the instance below is made.
    struct EarlyInstance {
        // Waits here if the loading thread is still at work. As a local object it destroys the
        // instance on leaving the constructor, also by an exception, unless the instance was taken
        // over below and this is null.
        VkInstance instance = DriverLoading::get().take();
        ~EarlyInstance()
        {
            if (instance)
                vkDestroyInstance(instance, nullptr);
        }
    } early;
    d.options = options;
    // If the layer is not installed the device is made without validation, and asking for it is
    // not an error.
    const bool validation = options.validation && hasLayer(kValidationLayer);

    const VkApplicationInfo app = programInfo();
    std::vector<const char*> layers, extensions;
    if (validation) {
        layers.push_back(kValidationLayer);
        // The messenger functions belong to this extension. An instance made ahead has neither it
        // nor the layer, so with validation on a second instance is needed.
        extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
    }
    VkInstanceCreateInfo instanceInfo{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    instanceInfo.pApplicationInfo = &app;
    instanceInfo.enabledLayerCount = static_cast<uint32_t>(layers.size());
    instanceInfo.ppEnabledLayerNames = layers.data();
    instanceInfo.enabledExtensionCount = static_cast<uint32_t>(extensions.size());
    instanceInfo.ppEnabledExtensionNames = extensions.data();
    // Without layers the instance made ahead is the one this would make: it is taken over.
    if (!validation && early.instance)
        d.instance = std::exchange(early.instance, VK_NULL_HANDLE);
    else
        checkVk(vkCreateInstance(&instanceInfo, nullptr, &d.instance), "vkCreateInstance");

    try {
        if (validation) {
            VkDebugUtilsMessengerCreateInfoEXT info{VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
            // Just these severities are asked for; onValidation tests again and drops anything
            // lower.
            info.messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT
                | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
            info.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT
                | VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT;
            info.pfnUserCallback = onValidation;
            // The Impl lives on the heap behind data and does not move, so this pointer stays good
            // until ~Impl destroys the messenger.
            info.pUserData = &d;
            auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
                vkGetInstanceProcAddr(d.instance, "vkCreateDebugUtilsMessengerEXT"));
            // An extension function has to be looked up at run time. If it is not found, the
            // device goes on without messages.
            if (create)
                checkVk(create(d.instance, &info, nullptr, &d.messenger), "vkCreateDebugUtilsMessengerEXT");
        }

        uint32_t count = 0;
        vkEnumeratePhysicalDevices(d.instance, &count, nullptr);
        std::vector<VkPhysicalDevice> physicals(count);
        vkEnumeratePhysicalDevices(d.instance, &count, physicals.data());
        // The first suitable device is held, and a software one only until a real GPU turns up.
        // With a list of software, integrated, discrete: the software one is held, the integrated
        // one replaces it and ends the loop, and the discrete one is not looked at.
        for (auto physical : physicals) {
            VkPhysicalDeviceProperties properties;
            vkGetPhysicalDeviceProperties(physical, &properties);
            // Both are hard needs: a device below 1.3 or without push descriptors is passed over,
            // whatever its type.
            if (properties.apiVersion < VK_API_VERSION_1_3 || !hasExtension(physical, VK_KHR_PUSH_DESCRIPTOR_EXTENSION_NAME))
                continue;
            // A real GPU before a software one.
            if (!d.physical || properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU
                || properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU)
                d.physical = physical;
            if (d.physical == physical && properties.deviceType != VK_PHYSICAL_DEVICE_TYPE_CPU)
                break;
        }
        if (!d.physical)
            throw std::runtime_error("vkEnumeratePhysicalDevices failed (no Vulkan 1.3 device with push descriptors)");

        VkPhysicalDevicePushDescriptorPropertiesKHR push{
            VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PUSH_DESCRIPTOR_PROPERTIES_KHR};
        VkPhysicalDeviceProperties2 properties2{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
        properties2.pNext = &push;
        vkGetPhysicalDeviceProperties2(d.physical, &properties2);
        // A limit of the chosen device, read by chaining the extension's structure to the general
        // properties.
        d.maxPushDescriptors = push.maxPushDescriptors;
        const VkPhysicalDeviceProperties& properties = properties2.properties;
        vkGetPhysicalDeviceMemoryProperties(d.physical, &d.memory);
        d.limits = properties.limits;
        d.info.name = properties.deviceName;
        // Set for a software device, whose images lie in host memory. makeImage then tries linear,
        // mapped images and createShader makes storage-read forms.
        d.hostImages = properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU;
        d.info.apiVersion = properties.apiVersion;
        d.info.sampleCounts = properties.limits.framebufferColorSampleCounts;
        for (int i = 0; i < 3; ++i)
            d.info.maxComputeGroups[i] = properties.limits.maxComputeWorkGroupCount[i];

        uint32_t familyCount = 0;
        vkGetPhysicalDeviceQueueFamilyProperties(d.physical, &familyCount, nullptr);
        std::vector<VkQueueFamilyProperties> families(familyCount);
        vkGetPhysicalDeviceQueueFamilyProperties(d.physical, &familyCount, families.data());
        bool found = false;
        // Takes the first family that has both graphics and compute. Draws, dispatches and copies
        // share its single queue, so no image ever has to pass from one queue family to another.
        for (uint32_t i = 0; i < familyCount && !found; ++i)
            if ((families[i].queueFlags & (VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT))
                == (VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT)) {
                d.queueFamily = i;
                found = true;
            }
        if (!found)
            throw std::runtime_error("vkGetPhysicalDeviceQueueFamilyProperties failed (no graphics queue)");

        VkPhysicalDeviceFeatures available{};
        vkGetPhysicalDeviceFeatures(d.physical, &available);
        // Starts with everything off and copies over the wanted features as the device offers
        // them. Asking for one that is missing would make vkCreateDevice fail.
        VkPhysicalDeviceFeatures features{};
        features.dualSrcBlend = available.dualSrcBlend;
        features.fillModeNonSolid = available.fillModeNonSolid;
        features.fragmentStoresAndAtomics = available.fragmentStoresAndAtomics;
        features.shaderStorageImageReadWithoutFormat = available.shaderStorageImageReadWithoutFormat;
        features.shaderStorageImageWriteWithoutFormat = available.shaderStorageImageWriteWithoutFormat;
        features.independentBlend = available.independentBlend;
        d.info.dualSourceBlend = available.dualSrcBlend;
        d.info.fillModeWireframe = available.fillModeNonSolid;

        std::vector<const char*> deviceExtensions{VK_KHR_PUSH_DESCRIPTOR_EXTENSION_NAME};
        VkPhysicalDeviceFragmentShaderInterlockFeaturesEXT interlock{
            VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FRAGMENT_SHADER_INTERLOCK_FEATURES_EXT};
        // The interlock structure may be chained into the query only if the extension is there.
        // Otherwise the flag in info keeps its default and the extension is not enabled.
        if (hasExtension(d.physical, VK_EXT_FRAGMENT_SHADER_INTERLOCK_EXTENSION_NAME)) {
            VkPhysicalDeviceFeatures2 query{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
            query.pNext = &interlock;
            vkGetPhysicalDeviceFeatures2(d.physical, &query);
            d.info.fragmentShaderInterlock = interlock.fragmentShaderPixelInterlock;
            if (d.info.fragmentShaderInterlock)
                deviceExtensions.push_back(VK_EXT_FRAGMENT_SHADER_INTERLOCK_EXTENSION_NAME);
        }
        // Direct3D 11_1 asks for UAV writes from pixel shaders and dual-source blending.
        d.info.featureLevel = available.fragmentStoresAndAtomics && available.dualSrcBlend ? 0xb100 : 0xb000;

        VkPhysicalDeviceVulkan13Features offered13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
        VkPhysicalDeviceFeatures2 query13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
        query13.pNext = &offered13;
        vkGetPhysicalDeviceFeatures2(d.physical, &query13);
        if (!offered13.dynamicRendering)
            throw std::runtime_error("vkCreateDevice failed (no dynamic rendering)");
        // A fresh structure, not the one from the query: passing offered13 on would switch on
        // every 1.3 feature the device has.
        VkPhysicalDeviceVulkan13Features v13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
        v13.dynamicRendering = VK_TRUE;
        // Compute shaders built for Vulkan 1.3 give their group size as constants.
        v13.maintenance4 = offered13.maintenance4;
        if (d.info.fragmentShaderInterlock) {
            // The query filled this structure with all that is offered. It is blanked so that the
            // pixel interlock alone is asked for, then chained to v13, which must stay in scope
            // until vkCreateDevice below.
            interlock = {VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FRAGMENT_SHADER_INTERLOCK_FEATURES_EXT};
            interlock.fragmentShaderPixelInterlock = VK_TRUE;
            v13.pNext = &interlock;
        }
        const float priority = 1.0f;
        VkDeviceQueueCreateInfo queueInfo{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
        queueInfo.queueFamilyIndex = d.queueFamily;
        queueInfo.queueCount = 1;
        queueInfo.pQueuePriorities = &priority;
        VkDeviceCreateInfo deviceInfo{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
        deviceInfo.pNext = &v13;
        deviceInfo.queueCreateInfoCount = 1;
        deviceInfo.pQueueCreateInfos = &queueInfo;
        deviceInfo.enabledExtensionCount = static_cast<uint32_t>(deviceExtensions.size());
        deviceInfo.ppEnabledExtensionNames = deviceExtensions.data();
        // Core features may go here because the pNext chain holds no VkPhysicalDeviceFeatures2;
        // Vulkan forbids giving both.
        deviceInfo.pEnabledFeatures = &features;
        checkVk(vkCreateDevice(d.physical, &deviceInfo, nullptr, &d.device), "vkCreateDevice");
        vkGetDeviceQueue(d.device, d.queueFamily, 0, &d.queue);
        // The function comes from a device extension, so its address is asked of the device after
        // it is made.
        d.pushDescriptorSet = reinterpret_cast<PFN_vkCmdPushDescriptorSetKHR>(
            vkGetDeviceProcAddr(d.device, "vkCmdPushDescriptorSetKHR"));

        // The context comes before the first image, because makeImage ends by calling the
        // context's makeGeneral.
        d.context = std::make_unique<GpuContext::Impl>(d);
        d.dummyImage = d.makeImage(1, 1, *findFormat(GpuFormat::kRGBA16F), true, 1);
        const float transparent[4] = {0, 0, 0, 0};
        d.context->clearResource(*d.dummyImage, transparent);
        // The fields left at zero mean nearest filtering and a single level.
        VkSamplerCreateInfo samplerInfo{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
        samplerInfo.addressModeU = samplerInfo.addressModeV = samplerInfo.addressModeW
            = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
        checkVk(vkCreateSampler(d.device, &samplerInfo, nullptr, &d.dummySampler), "vkCreateSampler");
    } catch (...) {
        // data's destructor releases what was made.
        throw;
    }
    // Stored last, so no other thread can reach a half-made device through current(). After an
    // exception the earlier value stays.
    currentDevice.store(this);
}

GpuDevice* GpuDevice::current()
{
    // The program's first device may still be being made ahead: what asks for it waits.
    if (GpuDevice* device = currentDevice.load())
        return device;
    // Reads the pointer again after the wait: it is set if the making succeeded and null if it
    // failed. With no request, or on the loading thread, the answer is null at once.
    return DriverLoading::get().waitForAskedDevice() ? currentDevice.load() : nullptr;
}

GpuDevice::~GpuDevice()
{
    // Clears the pointer only if it still names this device; one made later stays current. This
    // runs before data is destroyed, so by the time ~Impl works, alive() is false for objects of
    // this device.
    GpuDevice* self = this;
    currentDevice.compare_exchange_strong(self, nullptr);
}

GpuDevice::Impl::~Impl()
{
    // The constructor can fail at any step, so each handle is tested. Without a device there can
    // be no images, pipelines or samplers, and just the messenger and the instance are left to
    // destroy.
    if (device) {
        // Recorded work runs and the queue falls idle before anything is destroyed, since Vulkan
        // forbids destroying objects that commands still use. The context goes next, while the
        // device it works on still exists.
        if (context)
            context->flush();
        vkDeviceWaitIdle(device);
        context.reset();
        if (dummyImage)
            destroyImage(*dummyImage);
        // The children of a device must go before it: images, pipelines, layouts and the sampler
        // are destroyed first, then the device itself.
        for (auto& pooled : imagePool)
            destroyImage(*pooled.resource);
        imagePool.clear();
        imagePoolIndex.clear();
        for (auto& [key, pipeline] : pipelines)
            vkDestroyPipeline(device, pipeline, nullptr);
        for (auto& [key, layout] : layouts)
            destroyLayout(layout);
        if (dummySampler)
            vkDestroySampler(device, dummySampler, nullptr);
        vkDestroyDevice(device, nullptr);
    }
    // The messenger belongs to the instance, so it goes after the device and before the instance.
    if (messenger) {
        auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
            vkGetInstanceProcAddr(instance, "vkDestroyDebugUtilsMessengerEXT"));
        if (destroy)
            destroy(instance, messenger, nullptr);
    }
    if (instance)
        vkDestroyInstance(instance, nullptr);
}

const GpuDeviceInfo& GpuDevice::info() const { return data->info; }
GpuContext& GpuDevice::context() { return data->context->api; }
uint32_t GpuDevice::validationMessageCount() const { return data->validationMessages; }
uint64_t GpuDevice::allocationCount() const { return data->allocations.load(); }

uint64_t GpuDevice::pipelineCount() const { return data->pipelinesMade.load(); }

// Tells whether the format can be sampled, and nothing more: whether it can be a render target is
// tested in makeImage. A format not in the table gives false.
bool GpuDevice::formatSupported(int format) const
{
    const auto* info = findFormat(format);
    if (!info)
        return false;
    VkFormatProperties properties;
    vkGetPhysicalDeviceFormatProperties(data->physical, info->vkFormat, &properties);
    return (properties.optimalTilingFeatures & VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT) != 0;
}

// Gives the largest supported power of two not above count. Vulkan's sample bits equal their
// counts, so c serves as both. For count 6 on a device with 1, 4 and 8: 1 fits, 2 is missing, 4
// fits, 8 is past the count, so the result is 4. A count of 0 gives 1.
uint32_t GpuDevice::clampSampleCount(uint32_t count) const
{
    uint32_t best = 1;
    for (uint32_t c = 1; c <= 64 && c <= count; c <<= 1)
        if (data->info.sampleCounts & c)
            best = c;
    return best;
}

// ---- images -------------------------------------------------------------------------------

uint32_t GpuDevice::Impl::memoryType(uint32_t bits, VkMemoryPropertyFlags want, VkMemoryPropertyFlags fallback) const
{
    // Goes through all types for want before trying fallback, so a preferred type late in the list
    // beats a fallback early in it. bits has one bit per type the resource accepts; a fallback of
    // 0 matches any accepted type.
    for (VkMemoryPropertyFlags flags : {want, fallback})
        for (uint32_t i = 0; i < memory.memoryTypeCount; ++i)
            if ((bits & (1u << i)) && (memory.memoryTypes[i].propertyFlags & flags) == flags)
                return i;
    throw std::runtime_error("vkAllocateMemory failed (no suitable memory type)");
}

std::unique_ptr<ImageResource> GpuDevice::Impl::makeImage(uint32_t width, uint32_t height, const FormatInfo& format,
    bool renderable, uint32_t samples)
{
    // Counts attempts to make images and host buffers. An image taken from the pool does not add
    // to it.
    ++allocations;
    auto r = std::make_unique<ImageResource>();
    r->width = width;
    r->height = height;
    // A half-width format holds two pixels in a texel, rounded up for odd widths: width 5 gives (5
    // + 1) / 2 = 3 texels. The Vulkan image has this width while width keeps the caller's.
    r->texelWidth = format.halfWidth ? (width + 1) / 2 : width;
    r->format = &format;
    r->samples = samples;
    r->renderable = renderable;

    VkFormatProperties properties;
    vkGetPhysicalDeviceFormatProperties(physical, format.vkFormat, &properties);
    // A software device keeps every texture in plain rows whatever the tiling; asked for
    // linear tiling it says where they are, so uploads can write them without a transfer.
    const VkFormatFeatureFlags needed = VK_FORMAT_FEATURE_TRANSFER_SRC_BIT | VK_FORMAT_FEATURE_TRANSFER_DST_BIT
        | VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT | (renderable ? VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT : 0);
    // Linear tiling is chosen only if it loses nothing: it must offer every needed feature, and
    // storage use just when optimal tiling offers it too. Otherwise the image would lack abilities
    // the format has elsewhere.
    const bool linear = hostImages && samples == 1
        && (properties.linearTilingFeatures & needed) == needed
        && (properties.linearTilingFeatures & VK_FORMAT_FEATURE_STORAGE_IMAGE_BIT)
            == (properties.optimalTilingFeatures & VK_FORMAT_FEATURE_STORAGE_IMAGE_BIT);
    const auto features = linear ? properties.linearTilingFeatures : properties.optimalTilingFeatures;
    VkImageUsageFlags usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    // Multisampled images cannot be sampled here: they get neither this usage nor a sampled view.
    if (samples == 1)
        usage |= VK_IMAGE_USAGE_SAMPLED_BIT;
    if (renderable) {
        // Thrown before any Vulkan object exists, so there is nothing to release yet.
        if (!(features & VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT))
            throw std::runtime_error("vkCreateImage failed (format cannot be a render target)");
        usage |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
        if (samples == 1 && (features & VK_FORMAT_FEATURE_STORAGE_IMAGE_BIT)) {
            usage |= VK_IMAGE_USAGE_STORAGE_BIT;
            // Tells later users that the image may be bound as a storage image; set exactly where
            // the usage bit is.
            r->storage = true;
        }
    } else if (hostImages && samples == 1 && (features & VK_FORMAT_FEATURE_STORAGE_IMAGE_BIT)) {
        // Read-only pictures too can be read as storage images by a shader's storage-read form.
        usage |= VK_IMAGE_USAGE_STORAGE_BIT;
        r->storage = true;
    }

    VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    info.imageType = VK_IMAGE_TYPE_2D;
    info.format = format.vkFormat;
    info.extent = {r->texelWidth, height, 1};
    info.mipLevels = 1;
    info.arrayLayers = 1;
    info.samples = static_cast<VkSampleCountFlagBits>(samples);
    info.tiling = linear ? VK_IMAGE_TILING_LINEAR : VK_IMAGE_TILING_OPTIMAL;
    info.usage = usage;
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    try {
        checkVk(vkCreateImage(device, &info, nullptr, &r->image), "vkCreateImage");
        VkMemoryRequirements requirements;
        vkGetImageMemoryRequirements(device, r->image, &requirements);
        VkMemoryAllocateInfo allocate{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
        allocate.allocationSize = requirements.size;
        const VkMemoryPropertyFlags host = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
        // Linear memory must be visible to the CPU, and coherent so that its writes need no flush;
        // device-local as well is preferred. For optimal tiling device-local is preferred and any
        // accepted type will do.
        allocate.memoryTypeIndex = linear
            ? memoryType(requirements.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT | host, host)
            : memoryType(requirements.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, 0);
        checkVk(vkAllocateMemory(device, &allocate, nullptr, &r->memory), "vkAllocateMemory");
        checkVk(vkBindImageMemory(device, r->image, r->memory, 0), "vkBindImageMemory");
        // The size Vulkan asked for, padding included. The pool counts its limits with this and
        // not with width x height.
        r->bytes = requirements.size;
        if (linear) {
            void* mapped = nullptr;
            // Stays mapped as long as the memory lives; freeing the memory ends the mapping.
            checkVk(vkMapMemory(device, r->memory, 0, VK_WHOLE_SIZE, 0, &mapped), "vkMapMemory");
            const VkImageSubresource level{VK_IMAGE_ASPECT_COLOR_BIT, 0, 0};
            VkSubresourceLayout layout{};
            vkGetImageSubresourceLayout(device, r->image, &level, &layout);
            // The first row may start past the beginning of the memory, and rows lie rowPitch
            // bytes apart, which can be more than the texels of a row take.
            r->mapped = static_cast<uint8_t*>(mapped) + layout.offset;
            r->rowPitch = layout.rowPitch;
        }

        VkImageViewCreateInfo view{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
        view.image = r->image;
        view.viewType = VK_IMAGE_VIEW_TYPE_2D;
        view.format = format.vkFormat;
        view.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        // Two views of the same texels: this one keeps the channels as stored, as Vulkan demands
        // for render targets and storage images. sampledView below applies the format's swizzle
        // for textures.
        checkVk(vkCreateImageView(device, &view, nullptr, &r->plainView), "vkCreateImageView");
        if (samples == 1) {
            view.components = format.swizzle;
            checkVk(vkCreateImageView(device, &view, nullptr, &r->sampledView), "vkCreateImageView");
        }
    } catch (...) {
        // Works on a half-made image, because destroyImage skips handles that are still null.
        destroyImage(*r);
        throw;
    }
    // New images start in the one layout every image keeps.
    context->makeGeneral(*r);
    return r;
}

void GpuDevice::Impl::destroyImage(ImageResource& r)
{
    // Views go before their image and the image before its memory. Blanking the structure at the
    // end makes a second call do nothing, and also wipes bytes and the sizes, so callers read
    // those first.
    if (r.sampledView)
        vkDestroyImageView(device, r.sampledView, nullptr);
    if (r.plainView)
        vkDestroyImageView(device, r.plainView, nullptr);
    if (r.image)
        vkDestroyImage(device, r.image, nullptr);
    if (r.memory)
        vkFreeMemory(device, r.memory, nullptr);
    r = ImageResource{};
}

void GpuDevice::Impl::pool(std::unique_ptr<ImageResource> resource)
{
    std::lock_guard lock(cacheMutex);
    // Too large to keep: destroyed at once and never counted in pooledBytes.
    if (resource->bytes > kPooledImageLimit) {
        destroyImage(*resource);
        return;
    }
    pooledBytes += resource->bytes;
    // The key is built from width, height, format, renderable and samples, just as createImage
    // builds it. Any difference between the two would leave pooled images that are never found.
    auto key = imagePoolKey(resource->width, resource->height, resource->format->format, resource->renderable,
        resource->samples);
    // New entries go to the back, so the front is the oldest. The index holds iterators into
    // imagePool, and an entry must leave both together.
    imagePool.push_back({key, std::move(resource)});
    imagePoolIndex.emplace(std::move(key), std::prev(imagePool.end()));
    // Wakes threads in createImage that wait for a shape. They look again once this method
    // releases the mutex.
    imagePooled.notify_all();
    // Drops the oldest first: with 500 MiB held, adding 60 MiB makes 560, and entries go until 512
    // or less is left. A single image is far below the limit, so the one just added stays.
    while (pooledBytes > kPoolLimit && !imagePool.empty()) {
        auto oldest = imagePool.begin();
        auto [from, to] = imagePoolIndex.equal_range(oldest->key);
        // Several entries can share a key, so the one whose iterator is this very entry is
        // searched for; erasing by key would lose the others.
        for (auto it = from; it != to; ++it)
            if (it->second == oldest) {
                imagePoolIndex.erase(it);
                break;
            }
        // Subtracted before destroyImage, which resets bytes to its default.
        pooledBytes -= oldest->resource->bytes;
        destroyImage(*oldest->resource);
        imagePool.erase(oldest);
    }
}

// Frees the images that lie idle in the pool. Those held by a GpuImage are not in it and stay as
// they are.
void releasePooledImages()
{
    GpuDevice* device = GpuDevice::current();
    if (!device)
        return;
    GpuDevice::Impl& data = device->impl();
    std::lock_guard lock(data.cacheMutex);
    for (auto& pooled : data.imagePool)
        data.destroyImage(*pooled.resource);
    data.imagePool.clear();
    data.imagePoolIndex.clear();
    data.pooledBytes = 0;
}

void preparePooledImages(uint32_t width, uint32_t height, int format, bool renderable, uint32_t samples,
    uint32_t count)
{
    GpuDevice* device = GpuDevice::current();
    // Unlike createImage, a wrong format or size is ignored here without an exception, since this
    // is just preparation.
    const auto* info = findFormat(format, renderable);
    if (!device || !info || width == 0 || height == 0 || width > 16384 || height > 16384)
        return;
    GpuDevice::Impl& data = device->impl();
    // Clamped before the key is built, as in createImage; otherwise images would be kept under a
    // sample count nobody looks up.
    samples = device->clampSampleCount(samples);
    const std::string key = imagePoolKey(width, height, format, renderable, samples);
    size_t kept = 0;
    {
        std::lock_guard lock(data.cacheMutex);
        // count is the total wanted in the pool, not the number to add: with one of the shape
        // pooled and a count of 4, three are made.
        kept = data.imagePoolIndex.count(key);
    }
    if (kept >= count)
        return;
    // All are made before any is waited for: making one takes the context's lock, which a
    // thread waiting below for an image of the shape may hold.
    std::vector<std::unique_ptr<ImageResource>> made;
    try {
        for (; kept < count; ++kept) {
            made.push_back(data.makeImage(width, height, *info, renderable, samples));
            // All images here have one shape, so if one is too large for the pool they all are,
            // and making more would be wasted.
            if (made.back()->bytes > kPooledImageLimit) {
                for (auto& resource : made)
                    data.destroyImage(*resource);
                return;
            }
        }
    } catch (...) {
        // The images finished before the failure are whole, so they are kept for use and the
        // exception goes on to the caller.
        for (auto& resource : made)
            data.pool(std::move(resource));
        throw;
    }
    {
        std::lock_guard lock(data.cacheMutex);
        // Announces the shape, so that createImage waits for one of these instead of making
        // another. It is a count because several threads may prepare the same shape at once.
        ++data.imagesBeingMade[key];
    }
    // However the making ends, the threads waiting for an image of the shape go on.
    struct Making {
        GpuDevice::Impl& data;
        const std::string& key;
        // Runs after the loop or when it throws. The entry goes when the last maker is done, and
        // the waiters are woken to look again; if the pool has nothing for them, they then make
        // their own image.
        ~Making()
        {
            std::lock_guard lock(data.cacheMutex);
            if (auto it = data.imagesBeingMade.find(key); it != data.imagesBeingMade.end() && --it->second == 0)
                data.imagesBeingMade.erase(it);
            data.imagePooled.notify_all();
        }
    } making{data, key};
    for (auto& resource : made) {
        // Its contents are undefined until drawn: they may be zeroed as its pages are made.
        if (resource->mapped)
            LargePages::makePages(resource->mapped, size_t(resource->rowPitch) * resource->height);
        // Each image is pooled as soon as it is ready, so a waiting thread gets the first without
        // waiting for the rest.
        data.pool(std::move(resource));
    }
}

uint64_t pooledImageBytes()
{
    GpuDevice* device = GpuDevice::current();
    if (!device)
        return 0;
    GpuDevice::Impl& data = device->impl();
    std::lock_guard lock(data.cacheMutex);
    return data.pooledBytes;
}

// Gives an image from the pool or a new one. Nothing here clears a pooled image, so the caller
// must treat its texels as undefined until written.
GpuImagePtr GpuDevice::createImage(uint32_t width, uint32_t height, int format, bool renderable, uint32_t samples)
{
    const auto* info = findFormat(format, renderable);
    if (!info)
        throw std::runtime_error("vkCreateImage failed (unknown format " + std::to_string(format) + ")");
    if (width == 0 || height == 0 || width > 16384 || height > 16384)
        throw std::runtime_error("vkCreateImage failed (size " + std::to_string(width) + " x "
            + std::to_string(height) + " outside 1 to 16384)");
    samples = clampSampleCount(samples);
    auto impl = std::make_unique<GpuImage::Impl>();
    impl->device = data.get();
    {
        const std::string key = imagePoolKey(width, height, format, renderable, samples);
        std::unique_lock lock(data->cacheMutex);
        // Each turn looks in the pool, then leaves if nobody is making this shape, else sleeps.
        // The wait releases the mutex, and after waking the pool is searched again because another
        // thread may have taken the image.
        for (;;) {
            auto it = data->imagePoolIndex.find(key);
            if (it != data->imagePoolIndex.end()) {
                auto pooled = it->second;
                // The index entry goes first, then the byte count while the resource is still
                // there, then the list entry once its resource has been moved out.
                data->imagePoolIndex.erase(it);
                data->pooledBytes -= pooled->resource->bytes;
                impl->resource = std::move(pooled->resource);
                data->imagePool.erase(pooled);
                break;
            }
            // While images of this shape are being made, the first one that is pooled (made, or
            // let go by its holder) is taken: one made here beside them would fault its fresh
            // pages in while it is drawn, slowing the making too.
            if (!data->imagesBeingMade.contains(key))
                break;
            data->imagePooled.wait(lock);
        }
    }
    // cacheMutex is released by now, so other threads can use the pool during the slow making,
    // which also takes the context's lock.
    if (!impl->resource)
        impl->resource = data->makeImage(width, height, *info, renderable, samples);
    return std::make_shared<GpuImage>(std::move(impl));
}

GpuImage::GpuImage(std::unique_ptr<Impl> impl) : data(std::move(impl)) {}

namespace {
// Whether the device an object was made on still exists; after it is gone there is nothing
// left to release (objects outliving the service only happen on a failed shutdown).
bool alive(const GpuDevice::Impl* device)
{
    // Compares addresses only and never reads through device, which may point to freed memory by
    // now.
    GpuDevice* current = GpuDevice::current();
    return current && &current->impl() == device;
}
} // namespace

GpuImage::~GpuImage()
{
    // Handed to the context and not destroyed here, because commands already recorded may still
    // use the image.
    if (data->resource && alive(data->device))
        data->device->context->retire(std::move(data->resource));
}

uint32_t GpuImage::width() const { return data->resource->width; }
uint32_t GpuImage::height() const { return data->resource->height; }
int GpuImage::format() const { return data->resource->format->format; }
uint32_t GpuImage::samples() const { return data->resource->samples; }
bool GpuImage::renderable() const { return data->resource->renderable; }

// ---- shaders and states -------------------------------------------------------------------

GpuShaderPtr GpuDevice::createShader(std::span<const uint32_t> spirv)
{
    auto impl = std::make_unique<GpuShader::Impl>();
    impl->device = data.get();
    try {
        // Reads stage, inputs and bindings from the original words, before the semantic
        // decorations the inputs may need are stripped for Vulkan.
        impl->reflection = reflectSpirv(spirv);
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("vkCreateShaderModule failed (") + e.what() + ")");
    }
    const std::vector<uint32_t> code = stripSemanticDecorations(spirv);
    VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
    // Vulkan wants the size in bytes, and a SPIR-V word has four.
    info.codeSize = code.size() * 4;
    info.pCode = code.data();
    checkVk(vkCreateShaderModule(data->device, &info, nullptr, &impl->module), "vkCreateShaderModule");
    {
        std::lock_guard lock(data->cacheMutex);
        // Shaders, blend states and rasterizer states draw from the same counter, so an id is
        // unique across the three kinds.
        impl->id = data->nextId++;
    }
    if (data->hostImages && impl->reflection.stage != GpuStage::Vertex) {
        // The form for working-format textures is made now; it tells whether there are any.
        const std::vector<uint32_t> reads = patchFetchesAsStorageReads(code);
        if (!reads.empty()) {
            std::array<uint32_t, kGpuTextureSlots> formats{};
            // Builds one format per texture slot, 0 where the shader has no texture. A binding at
            // 3 with count 2 fills slots 3 and 4; slots past the table are skipped.
            for (const auto& b : impl->reflection.bindings)
                if (b.kind == GpuBindingKind::SampledImage)
                    for (uint32_t i = 0; i < b.count && b.binding + i < kGpuTextureSlots; ++i)
                        formats[b.binding + i] = SpirvImageFormat::kRgba16f;
            // The form is a full shader with a module and id of its own, made by this same method.
            // The recursion ends at code for which the patch returns nothing.
            impl->storageReads[storageReadKey(formats)] = createShader(reads);
            // Kept only when there is a storage-read form: empty code is how storageReadForm knows
            // there are none. It is also the source for forms with other formats.
            impl->code = code;
        }
    }
    return std::make_shared<GpuShader>(std::move(impl));
}

GpuShader* GpuDevice::Impl::storageReadForm(GpuShader& shader, std::span<const uint32_t> formats)
{
    auto& impl = shader.impl();
    // No forms for this shader, so the caller gets null and has only the plain shader to use.
    if (impl.code.empty())
        return nullptr;
    const uint64_t key = storageReadKey(formats);
    auto it = impl.storageReads.find(key);
    if (it == impl.storageReads.end()) {
        const std::vector<uint32_t> reads = patchFetchesAsStorageReads(impl.code, formats);
        GpuDevice* current = GpuDevice::current();
        // A null is stored too, so a set of formats that cannot be patched is not tried again at
        // the next draw. The forms belong to the shader, and the pointer returned lives no longer
        // than it does.
        it = impl.storageReads.emplace(key, reads.empty() || !current ? nullptr : current->createShader(reads)).first;
    }
    return it->second.get();
}

GpuShader::GpuShader(std::unique_ptr<Impl> impl) : data(std::move(impl)) {}

GpuShader::~GpuShader()
{
    auto* device = data->device;
    if (!alive(device))
        return;
    // The context lets go of the shader first, then the pipelines built from its id go, then the
    // module. The storage-read forms are destroyed with data afterwards and pass through these
    // same steps.
    device->context->forgetShader(this);
    device->dropPipelines(data->id);
    vkDestroyShaderModule(device->device, data->module, nullptr);
}

GpuStage GpuShader::stage() const { return data->reflection.stage; }
std::span<const GpuShaderInput> GpuShader::inputs() const { return data->reflection.inputs; }
std::span<const GpuShaderBinding> GpuShader::bindings() const { return data->reflection.bindings; }
uint64_t GpuShader::id() const { return data->id; }

std::shared_ptr<GpuSampler> GpuDevice::createSampler(const GpuSamplerDesc& desc)
{
    auto impl = std::make_unique<GpuSampler::Impl>();
    impl->device = data.get();
    VkSamplerCreateInfo info{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    // 0 means nearest; any other number means linear, also between levels.
    const VkFilter filter = desc.filter == 0 ? VK_FILTER_NEAREST : VK_FILTER_LINEAR;
    info.magFilter = info.minFilter = filter;
    info.mipmapMode = desc.filter == 0 ? VK_SAMPLER_MIPMAP_MODE_NEAREST : VK_SAMPLER_MIPMAP_MODE_LINEAR;
    info.addressModeU = toAddress(desc.addressU);
    info.addressModeV = toAddress(desc.addressV);
    info.addressModeW = toAddress(desc.addressW);
    // Images here have a single level, so the level of detail is pinned to 0.
    info.minLod = info.maxLod = 0.0f;
    // Picks one of two fixed Vulkan border colours by red and alpha alone: (1, 1, 1, 1) gives
    // opaque white, while (1, 1, 1, 0) fails on alpha and gives transparent black.
    const bool white = desc.border[0] >= 0.5f && desc.border[3] >= 0.5f;
    info.borderColor = white ? VK_BORDER_COLOR_FLOAT_OPAQUE_WHITE : VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
    checkVk(vkCreateSampler(data->device, &info, nullptr, &impl->sampler), "vkCreateSampler");
    return std::make_shared<GpuSampler>(std::move(impl));
}

GpuSampler::GpuSampler(std::unique_ptr<Impl> impl) : data(std::move(impl)) {}

GpuSampler::~GpuSampler()
{
    if (!alive(data->device))
        return;
    // Forgotten before the flush, so the context does not go on holding a sampler that is about to
    // be destroyed.
    data->device->context->forgetSampler(this);
    // Commands recorded with the sampler run before it goes.
    data->device->context->flush();
    vkDestroySampler(data->device->device, data->sampler, nullptr);
}

std::shared_ptr<GpuBlendState> GpuDevice::createBlendState(const GpuBlendDesc& desc)
{
    std::lock_guard lock(data->cacheMutex);
    // The id is taken under cacheMutex because the counter is shared with shaders and rasterizer
    // states.
    return std::make_shared<GpuBlendState>(desc, data->nextId++);
}

std::shared_ptr<GpuRasterizerState> GpuDevice::createRasterizerState(const GpuRasterizerDesc& desc)
{
    std::lock_guard lock(data->cacheMutex);
    return std::make_shared<GpuRasterizerState>(desc, data->nextId++);
}

// Makes a buffer that stays mapped for its whole life. cached asks for memory the CPU reads
// quickly, which suits read-back, and falls back to plain coherent memory where there is none.
HostBuffer GpuDevice::Impl::makeHostBuffer(VkDeviceSize size, VkBufferUsageFlags usage, bool cached)
{
    ++allocations;
    HostBuffer b;
    b.size = size;
    VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    info.size = size;
    info.usage = usage;
    checkVk(vkCreateBuffer(device, &info, nullptr, &b.buffer), "vkCreateBuffer");
    VkMemoryRequirements requirements;
    vkGetBufferMemoryRequirements(device, b.buffer, &requirements);
    // Coherent in either case, so the CPU's writes reach the device, and the device's reach the
    // CPU, without flush or invalidate calls.
    const VkMemoryPropertyFlags coherent = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    VkMemoryAllocateInfo allocate{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    allocate.allocationSize = requirements.size;
    allocate.memoryTypeIndex = memoryType(requirements.memoryTypeBits,
        cached ? coherent | VK_MEMORY_PROPERTY_HOST_CACHED_BIT : coherent, coherent);
    if (vkAllocateMemory(device, &allocate, nullptr, &b.memory) != VK_SUCCESS) {
        // The buffer is destroyed by hand, as HostBuffer is returned only on success and the
        // caller would have nothing to release.
        vkDestroyBuffer(device, b.buffer, nullptr);
        throw std::runtime_error("vkAllocateMemory failed");
    }
    vkBindBufferMemory(device, b.buffer, b.memory, 0);
    void* mapped = nullptr;
    checkVk(vkMapMemory(device, b.memory, 0, VK_WHOLE_SIZE, 0, &mapped), "vkMapMemory");
    b.mapped = static_cast<uint8_t*>(mapped);
    return b;
}

void GpuDevice::Impl::destroyLayout(PipelineLayout& l)
{
    vkDestroyPipelineLayout(device, l.layout, nullptr);
    vkDestroyDescriptorSetLayout(device, l.setLayout, nullptr);
    // Blanked so that no stale handles stay behind in the caller's structure.
    l = PipelineLayout{};
}

void GpuDevice::Impl::destroyHostBuffer(HostBuffer& b)
{
    // Null handles are skipped, so a blank or already destroyed buffer is accepted. Freeing the
    // memory also ends its mapping, so pointers taken from mapped are dead after this.
    if (b.buffer)
        vkDestroyBuffer(device, b.buffer, nullptr);
    if (b.memory)
        vkFreeMemory(device, b.memory, nullptr);
    b = HostBuffer{};
}

} // namespace Platform
