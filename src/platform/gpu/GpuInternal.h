#pragma once
// Inside the GPU layer only: the Vulkan objects behind the public classes.
#include <vulkan/vulkan.h>

// Vulkan structures are written {VK_STRUCTURE_TYPE_...} with the rest zeroed, on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gpu/GpuContext.h"
#include "platform/gpu/GpuDevice.h"
#include "platform/gpu/SpirvReflect.h"

namespace Platform {

// Throws a runtime_error naming the call when result is not VK_SUCCESS.
void checkVk(VkResult result, const char* call);

struct FormatInfo {
    int format;
    VkFormat vkFormat;
    uint32_t texelBytes;
    VkComponentMapping swizzle;
    bool halfWidth;
    // An alpha-only form kept in the alpha of four bytes: uploads and read-backs carry one
    // byte a texel, which is that alpha.
    bool alphaOfFour = false;
};
const FormatInfo* findFormat(int format);
// The form an image of the format is made in: a mask that is drawn into differs.
const FormatInfo* findFormat(int format, bool renderable);

// The Vulkan objects of one image; kept alive past its GpuImage until the commands that
// use it have run, then pooled for the next image of the same shape.
struct ImageResource {
    VkImage image = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkImageView sampledView = VK_NULL_HANDLE;
    VkImageView plainView = VK_NULL_HANDLE; // identity swizzle: attachment and storage
    uint32_t width = 0, height = 0, texelWidth = 0;
    const FormatInfo* format = nullptr;
    uint32_t samples = 1;
    bool renderable = false;
    bool storage = false;
    VkDeviceSize bytes = 0;
    // Nothing but the colour of its last clear since that clear, as far as the commands
    // asked for so far go, outside the rectangles copies wrote since (few, adjacent ones
    // merged): a draw over transparent black may then become a plain copy, and another clear
    // to the same colour has nothing to change.
    bool onlyCleared = false;
    std::array<float, 4> clearColour{};
    struct Rect {
        uint32_t x, y, width, height;
    };
    std::vector<Rect> copiedSinceClear;
    // A clear asked for and not recorded yet: it is recorded before the image is next used,
    // or dropped when that use writes every texel (a whole copy or upload), so a picture
    // cleared and then overwritten costs one write instead of two.
    bool clearPending = false;
    // A whole copy of another image of the same shape asked for and not recorded yet: until
    // either is written, reads of this one read that one, so a copy that is only read (or
    // copied on whole) costs nothing. copies lists the images waiting so on this one.
    ImageResource* copyOf = nullptr;
    std::vector<ImageResource*> copies;
    // On a software device an image is plain memory in rows: kept mapped (linear tiling), an
    // upload writes its rows straight into it when no command recorded since the last
    // submission uses it (its recording number is older than the context's).
    uint8_t* mapped = nullptr;
    VkDeviceSize rowPitch = 0;
    uint64_t usedInRecording = 0;
};

struct GpuImage::Impl {
    GpuDevice::Impl* device = nullptr;
    std::unique_ptr<ImageResource> resource;
};

struct GpuShader::Impl {
    GpuDevice::Impl* device = nullptr;
    VkShaderModule module = VK_NULL_HANDLE;
    SpirvReflection reflection;
    uint64_t id = 0;
    // On software devices, for a pixel or compute shader whose texel loads can be storage
    // reads: its module, and its forms reading its textures as storage images, one for each
    // set of formats bound so far (by storageReadKey; null where that set has none). One is
    // run instead when every texture bound for it can be read as a storage image.
    std::vector<uint32_t> code;
    std::map<uint64_t, std::shared_ptr<GpuShader>> storageReads;
};

// The SPIR-V format a texture of the format is read in by a storage-read form (identity
// swizzle, a format every device can declare); 0 when it has none.
uint32_t storageReadFormat(const FormatInfo& format);
// The key of a storage-read form: 3 bits of format for each texture slot.
inline uint64_t storageReadKey(std::span<const uint32_t> formats)
{
    uint64_t key = 0;
    for (size_t slot = 0; slot < formats.size(); ++slot)
        key |= uint64_t(formats[slot] & 7) << (3 * slot);
    return key;
}

struct GpuSampler::Impl {
    GpuDevice::Impl* device = nullptr;
    VkSampler sampler = VK_NULL_HANDLE;
};

struct HostBuffer {
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    uint8_t* mapped = nullptr;
    VkDeviceSize size = 0;
    bool coherent = true;
};

struct PipelineLayout {
    VkDescriptorSetLayout setLayout = VK_NULL_HANDLE;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    std::vector<GpuShaderBinding> bindings;
};

struct GpuContext::Impl {
    explicit Impl(GpuDevice::Impl& device);
    ~Impl();

    struct Stage {
        std::array<ImageResource*, kGpuTextureSlots> textures{};
        std::array<GpuConstantBuffer::Bytes, kGpuConstantSlots> constants{};
        std::array<ImageResource*, kGpuStorageSlots> storage{};
    };

    GpuDevice::Impl& device;
    std::recursive_mutex mutex;
    GpuContext api{*this};

    VkCommandPool pool = VK_NULL_HANDLE;
    VkCommandBuffer commands = VK_NULL_HANDLE;
    VkFence fence = VK_NULL_HANDLE;
    bool recording = false;
    bool pendingWrites = false;
    bool renderingOpen = false;
    bool renderingUsedStorage = false;
    // The target the open rendering draws into: unbinding the target leaves it open, so
    // draws into one target with unbinds between (every object of a frame) share it.
    ImageResource* renderingTarget = nullptr;

    GpuContext::Statistics counts;
    // Numbers the recordings: an image used by a command of the current one has it as its
    // usedInRecording.
    uint64_t recordingNumber = 1;
    void use(ImageResource* image)
    {
        if (image)
            image->usedInRecording = recordingNumber;
    }

    HostBuffer ring;
    VkDeviceSize ringOffset = 0;
    HostBuffer readback;
    VkDeviceSize zeroOffset = 0; // start of the zero block kept at the ring's head

    // Drawing state.
    ImageResource* target = nullptr;
    Stage graphics;
    std::array<GpuSampler*, kGpuSamplerSlots> samplers{};
    GpuShader* vertexShader = nullptr;
    GpuShader* pixelShader = nullptr;
    uint32_t pixelConstant = 0; // the pixel shader's specialisation constant 0
    GpuInputLayout inputLayout;
    GpuBlendDesc blend;           // kept by value: the state object may go first
    std::array<float, 4> blendFactor{1, 1, 1, 1};
    GpuRasterizerDesc rasterizer;
    std::vector<uint8_t> vertices; // copied into the ring by the draw that uses them
    uint32_t vertexStride = 0;
    GpuTopology topology = GpuTopology::TriangleStrip;
    // Compute state.
    GpuShader* computeShader = nullptr;
    Stage compute;

    std::vector<std::unique_ptr<ImageResource>> retiring; // waiting for the running commands
    VkDeviceSize retiringBytes = 0;
    std::vector<HostBuffer> stagingBuffers;               // outsized uploads, freed after submission
    std::vector<VkPipeline> retiredPipelines;             // of shaders gone, freed after submission
    std::vector<PipelineLayout> retiredLayouts;

    VkCommandBuffer begin();
    void barrier();
    void endRendering();
    // The target's rendering; with a colour, the attachment is first cleared to it.
    void beginRendering(const float* clearColour = nullptr);
    // Makes room for bytes (with alignment slack) in the ring, running what is recorded when
    // the ring is full, so that the allocations of one command never straddle a flush.
    void reserve(VkDeviceSize bytes);
    VkDeviceSize allocate(VkDeviceSize size, VkDeviceSize alignment);
    VkDeviceSize constantBytes(const PipelineLayout& layout, const Stage& stage) const;
    void submitAndWait();
    // Runs the commands recorded so far while work runs here, then waits for them. What is
    // retired, staging memory and the ring's allocations stay until the next submitAndWait: an
    // operation that took ring or staging memory may still have to record the command that
    // reads it.
    void runRecordedMeanwhile(const std::function<void()>& work);
    void forget(ImageResource* resource);
    void forgetShader(const GpuShader* shader);
    void forgetSampler(const GpuSampler* sampler);
    void pushDescriptors(VkPipelineBindPoint point, const PipelineLayout& layout, const Stage& stage,
        bool withSamplers);
    void clearResource(ImageResource& image, const float rgba[4]);
    // Whether the image is cleared as an attachment rather than by a transfer.
    bool clearsAsAttachment(const ImageResource& image) const;
    // Records the image's pending clear or copy, if any, before a command that needs its
    // texels in place.
    void settle(ImageResource* image);
    // Before a command writes the image: the copies waiting on it are recorded, and its own
    // pending clear or copy is recorded (part written) or dropped (every texel written).
    void beforeWrite(ImageResource* image, bool whole);
    void draw(uint32_t vertexCount, uint32_t firstVertex, bool covering);
    // Whether the bound draw state writes every texel it covers with the shader's result alone.
    bool replacesTarget() const;
    // The shader's storage-read form for the formats of the textures bound, when each of them
    // can be read so (and none of them is written by the same command), else null.
    GpuShader* storageReadsFit(GpuShader* shader, const Stage& stage, const ImageResource* drawnInto);
    // What a read of the image reads: the image it waits to be a copy of, or itself.
    static ImageResource* readOf(ImageResource* image) { return image && image->copyOf ? image->copyOf : image; }
    void recordCopy(ImageResource& destination, uint32_t dx, uint32_t dy, ImageResource& source, uint32_t sx,
        uint32_t sy, uint32_t w, uint32_t h);
    // The copy made at once on the processor, when both images are rows in memory that no
    // command recorded since the last submission uses; false when it must be recorded.
    bool copyInMemory(ImageResource& destination, uint32_t dx, uint32_t dy, ImageResource& source, uint32_t sx,
        uint32_t sy, uint32_t w, uint32_t h);
    static void detachCopy(ImageResource& image);
    void makeGeneral(ImageResource& image);
    void retire(std::unique_ptr<ImageResource> resource);
    void flush();
};

struct GpuDevice::Impl {
    ~Impl();
    VkInstance instance = VK_NULL_HANDLE;
    VkDebugUtilsMessengerEXT messenger = VK_NULL_HANDLE;
    VkPhysicalDevice physical = VK_NULL_HANDLE;
    VkDevice device = VK_NULL_HANDLE;
    VkQueue queue = VK_NULL_HANDLE;
    uint32_t queueFamily = 0;
    VkPhysicalDeviceMemoryProperties memory{};
    VkPhysicalDeviceLimits limits{};
    uint32_t maxPushDescriptors = 32;
    // A software device: single-sample images are made linear in mapped memory.
    bool hostImages = false;
    PFN_vkCmdPushDescriptorSetKHR pushDescriptorSet = nullptr;
    GpuDeviceInfo info;
    GpuDeviceOptions options;
    uint32_t validationMessages = 0;
    uint64_t nextId = 1;
    std::atomic<uint64_t> allocations{0};
    std::atomic<uint64_t> pipelinesMade{0};

    std::unique_ptr<GpuContext::Impl> context;

    std::mutex cacheMutex; // pipelines, layouts and the image pool
    std::map<std::pair<uint64_t, uint64_t>, PipelineLayout> layouts;
    std::unordered_map<std::string, VkPipeline> pipelines;
    // Released images kept for reuse, oldest first, found by their shape's key: past its
    // limit the pool lets go of the ones unused longest, so a few very large pictures made
    // once do not push out the ones every frame takes again.
    struct PooledImage {
        std::string key;
        std::unique_ptr<ImageResource> resource;
    };
    std::list<PooledImage> imagePool;
    std::unordered_multimap<std::string, std::list<PooledImage>::iterator> imagePoolIndex;
    VkDeviceSize pooledBytes = 0;
    // Shapes whose images preparePooledImages is making now (a count a shape), and the signal
    // that an image went into the pool or such a making ended.
    std::unordered_map<std::string, uint32_t> imagesBeingMade;
    std::condition_variable imagePooled;

    std::unique_ptr<ImageResource> dummyImage;   // 1 x 1 transparent, for unbound texture and storage slots
    VkSampler dummySampler = VK_NULL_HANDLE;

    uint32_t memoryType(uint32_t bits, VkMemoryPropertyFlags want, VkMemoryPropertyFlags fallback) const;
    std::unique_ptr<ImageResource> makeImage(uint32_t width, uint32_t height, const FormatInfo& format,
        bool renderable, uint32_t samples);
    void destroyImage(ImageResource& resource);
    void pool(std::unique_ptr<ImageResource> resource);
    // The shader's storage-read form for the formats its texture slots hold (SPIR-V formats,
    // 0 for slots it does not read), made at the first use of that set; null when it has none.
    GpuShader* storageReadForm(GpuShader& shader, std::span<const uint32_t> formats);
    HostBuffer makeHostBuffer(VkDeviceSize size, VkBufferUsageFlags usage, bool cached);
    void destroyHostBuffer(HostBuffer& buffer);
    const PipelineLayout& pipelineLayout(const GpuShader* a, const GpuShader* b);
    VkPipeline graphicsPipeline(const GpuContext::Impl& state, const PipelineLayout& layout);
    VkPipeline computePipeline(const GpuShader& shader, const PipelineLayout& layout);
    // Lets go of the pipelines and layouts made with a shader that is going away.
    void dropPipelines(uint64_t shaderId);
    void destroyLayout(PipelineLayout& layout);
};

std::string imagePoolKey(uint32_t width, uint32_t height, int format, bool renderable, uint32_t samples);

} // namespace Platform
