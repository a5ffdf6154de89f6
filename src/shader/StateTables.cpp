// The three state tables: one row of description per entry, made on the device on first use.
#include <stdexcept>

#include "platform/gpu/GpuDevice.h"
#include "shader/BlendStateList.h"
#include "shader/RasterizerStateList.h"
#include "shader/SamplerStateList.h"
#include "system/Exception.h"
#include "system/Log.h"

namespace Shader {
namespace {

// Direct3D 11 values: ZERO 1, ONE 2, SRC_COLOR 3, SRC_ALPHA 5, INV_SRC_ALPHA 6, DEST_ALPHA 7,
// INV_DEST_ALPHA 8, BLEND_FACTOR 14, INV_BLEND_FACTOR 15, SRC1_ALPHA 18, INV_SRC1_ALPHA 19;
// ADD 1, MAX 5.
enum : uint8_t { Z = 1, O = 2, SC = 3, SA = 5, ISA = 6, DA = 7, IDA = 8, BF = 14, IBF = 15, S1A = 18, IS1A = 19 };
enum : uint8_t { ADD = 1, MAX = 5 };

// Each row gives the source factor, destination factor and operation for colour, then the same
// three for alpha. Row 20 weighs by the blend factor: with a factor of 0.25, source 0.8 over
// destination 0.4 gives 0.2 + 0.3 = 0.5, while row 21 swaps the weights and gives 0.6 + 0.1 = 0.7.
// Row 4 has blending off, so its factors play no part. The position is the index that drawings
// use, so rows must not be moved.
const Platform::GpuBlendDesc kBlend[BlendStateList::kCount] = {
    {true, O, ISA, ADD, O, ISA, ADD, 15},        // 0
    {true, IDA, O, ADD, IDA, O, ADD, 15},        // 1
    {true, SA, ISA, ADD, O, ISA, ADD, 15},       // 2
    {true, DA, ISA, ADD, Z, O, ADD, 15},         // 3
    {false, Z, Z, ADD, Z, Z, ADD, 15},           // 4
    {true, IS1A, S1A, ADD, IS1A, S1A, ADD, 15},  // 5
    {true, S1A, IS1A, ADD, S1A, IS1A, ADD, 15},  // 6
    {true, IS1A, Z, ADD, IS1A, Z, ADD, 15},      // 7
    {true, Z, SA, ADD, Z, SA, ADD, 15},          // 8
    {true, Z, ISA, ADD, Z, ISA, ADD, 15},        // 9
    {true, Z, SA, ADD, O, Z, ADD, 15},           // 10
    {true, Z, SC, ADD, Z, O, ADD, 15},           // 11
    {true, O, O, ADD, O, ISA, ADD, 15},          // 12
    {true, O, O, ADD, IDA, O, ADD, 15},          // 13
    {true, BF, O, ADD, BF, ISA, ADD, 15},        // 14
    {true, DA, Z, ADD, DA, Z, ADD, 15},          // 15
    {true, O, O, MAX, O, O, MAX, 15},            // 16
    {true, Z, SA, ADD, Z, O, ADD, 15},           // 17
    {true, O, O, ADD, O, O, ADD, 15},            // 18
    {true, DA, O, ADD, Z, O, ADD, 15},           // 19
    {true, BF, IBF, ADD, BF, IBF, ADD, 15},      // 20
    {true, IBF, BF, ADD, IBF, BF, ADD, 15},      // 21
};

// Fill SOLID 3, WIREFRAME 2; cull NONE 1, BACK 3.
const Platform::GpuRasterizerDesc kRasterizer[RasterizerStateList::kCount] = {
    {3, 1, false, true},
    {3, 3, false, true},
    {2, 1, false, true},
};

// Filter LINEAR 21, POINT 0; address WRAP 1, MIRROR 2, CLAMP 3, BORDER 4.
const Platform::GpuSamplerDesc kSampler[SamplerStateList::kCount] = {
    {21, 4, 4, 4, {0, 0, 0, 0}},
    {21, 3, 3, 3, {0, 0, 0, 0}},
    {21, 1, 1, 1, {0, 0, 0, 0}},
    {21, 2, 2, 2, {0, 0, 0, 0}},
    {21, 2, 4, 4, {0, 0, 0, 0}},
    {0, 4, 4, 4, {0, 0, 0, 0}},
    {0, 3, 3, 3, {0, 0, 0, 0}},
    {21, 4, 4, 4, {1, 1, 1, 1}},
};

// The index is written out because the names do not follow the table's order: "dot" is entry 5,
// which has the border addressing of "clip" but point filtering. Entries 4, 6 and 7 have no script
// name.
const struct {
    const char* name;
    int index;
} kScriptSamplers[] = {{"clip", 0}, {"clamp", 1}, {"loop", 2}, {"mirror", 3}, {"dot", 5}};

// The device is looked up on each call and not kept, so a state made later uses whichever device
// is current then. Without one this throws instead of returning a null reference.
Platform::GpuDevice& device(const char* call, const char* place)
{
    auto* d = Platform::GpuDevice::current();
    if (!d)
        throw System::Exception::makeHResult(call, place, static_cast<int32_t>(0x887A0005));
    return *d;
}

// Runs a device call; a failure becomes the program's exception naming the call.
template <class F>
auto make(const char* call, const char* place, F&& f)
{
    try {
        return f(device(call, place));
    } catch (const std::runtime_error& e) {
        // The device's own message goes to the log here because the exception thrown next carries
        // only the call, the place and a fixed code.
        System::Log::error(place, "%s", e.what());
        throw System::Exception::makeHResult(call, place, static_cast<int32_t>(0x80004005));
    }
}

} // namespace

// Only stores generators and does not touch the device, so the list can be built before a device
// exists. A generator runs inside ComResource::createResource with that entry's mutex held, so it
// must not ask for the same entry again.
BlendStateList::BlendStateList()
{
    for (int i = 0; i < kCount; ++i)
        entries[i].setGenerator([i] {
            // The first text only names the failing call in the exception; the work is done by the
            // lambda.
            return make("Direct3DService::Get().device->CreateBlendState", "Shader::BlendStateList::BlendStateList",
                [i](Platform::GpuDevice& d) { return d.createBlendState(kBlend[i]); });
        });
}

// The index must be 0 to 21: unlike operator[], which goes through at(), this does not check it.
const Platform::GpuBlendDesc& BlendStateList::description(int index) { return kBlend[index]; }

// Built on the first call, which the language makes safe against two threads arriving at once.
BlendStateList& BlendStateList::shared()
{
    static BlendStateList list;
    return list;
}

void BlendStateList::releaseAll()
{
    for (auto& e : entries)
        e.release();
}

RasterizerStateList::RasterizerStateList()
{
    for (int i = 0; i < kCount; ++i)
        entries[i].setGenerator([i] {
            return make("Direct3DService::Get().device->CreateRasterizerState",
                "Shader::RasterizerStateList::RasterizerStateList",
                [i](Platform::GpuDevice& d) { return d.createRasterizerState(kRasterizer[i]); });
        });
}

// The index must be 0 to 2 and is not checked.
const Platform::GpuRasterizerDesc& RasterizerStateList::description(int index) { return kRasterizer[index]; }

RasterizerStateList& RasterizerStateList::shared()
{
    static RasterizerStateList list;
    return list;
}

// Each entry drops its own reference under its own lock but keeps its generator, so a later
// request makes the state again. Pointers handed out by createResource must not be used after this
// unless something else holds the object.
void RasterizerStateList::releaseAll()
{
    for (auto& e : entries)
        e.release();
}

SamplerStateList::SamplerStateList()
{
    for (int i = 0; i < kCount; ++i)
        entries[i].setGenerator([i] {
            return make("Direct3DService::Get().device->CreateSamplerState", "Shader::SamplerStateList::SamplerStateList",
                [i](Platform::GpuDevice& d) { return d.createSampler(kSampler[i]); });
        });
}

// The index must be 0 to 7 and is not checked.
const Platform::GpuSamplerDesc& SamplerStateList::description(int index) { return kSampler[index]; }

// The comparison is exact, including case: "dot" gives 5, "Dot" gives -1. Test for -1 before
// indexing the list, since at() throws for it.
int SamplerStateList::findScriptName(std::string_view name)
{
    for (const auto& s : kScriptSamplers)
        if (name == s.name)
            return s.index;
    return -1;
}

SamplerStateList& SamplerStateList::shared()
{
    static SamplerStateList list;
    return list;
}

void SamplerStateList::releaseAll()
{
    for (auto& e : entries)
        e.release();
}

} // namespace Shader
