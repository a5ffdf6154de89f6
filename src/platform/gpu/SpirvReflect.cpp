/*
 * Reads and rewrites SPIR-V modules as plain streams of 32-bit words. The functions walk the
 * instructions after the five-word header, taking the length from the upper half of an
 * instruction's first word and the opcode from the lower half. Reflection gathers types,
 * constants, names and decorations by id and then resolves the variables against them, while the
 * patching functions build a changed copy and leave their input alone. They differ on a damaged
 * module: reflection throws, the fetch conversion returns an empty vector, and the other rewrites
 * return the words unchanged.
 */
#include "platform/gpu/SpirvReflect.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>

namespace Platform {
namespace {

// The SPIR-V opcodes and enumerants the reader needs.
enum : uint32_t {
    OpName = 5, OpEntryPoint = 15, OpTypeInt = 21, OpTypeFloat = 22, OpTypeVector = 23, OpTypeImage = 25,
    OpTypeSampler = 26, OpTypeSampledImage = 27, OpTypeArray = 28, OpTypeStruct = 30, OpTypePointer = 32,
    OpConstant = 43, OpVariable = 59, OpDecorate = 71, OpDecorateString = 5632, OpMemberDecorateString = 5633,
    OpExtension = 10, OpLoad = 61, OpCopyObject = 83, OpSampledImage = 86, OpImageFetch = 95, OpImageRead = 98,
    OpImage = 100, OpUndef = 1, OpSourceContinued = 2, OpCapability = 17, OpMemberDecorate = 72,
    OpSpecConstant = 50, OpModuleProcessed = 330, OpExecutionMode = 16, OpFunction = 54, OpFunctionCall = 57, OpTypeRuntimeArray = 29, OpTypeFunction = 33,
    OpCompositeExtract = 81, OpSelect = 169, OpPhi = 245, OpImageQuerySizeLod = 103, OpImageQuerySize = 104, OpImageQueryLevels = 106, OpFunctionParameter = 55, OpKill = 252, OpTerminateInvocation = 4416, OpDemoteToHelperInvocation = 5380,
};
enum : uint32_t { DecBuiltIn = 11, DecLocation = 30, DecIndex = 32, DecBinding = 33, DecUserSemantic = 5635, DecUserType = 5636 };
enum : uint32_t { BuiltInFragCoord = 15, BuiltInFrontFacing = 17, BuiltInSampleMask = 20 };
enum : uint32_t { StorageUniformConstant = 0, StorageInput = 1, StorageUniform = 2, StorageOutput = 3 };
enum : uint32_t { ModelVertex = 0, ModelFragment = 4, ModelCompute = 5 };

// For an integer, a is the width and b the signedness; for a vector or array, a is the element
// type and b the component count or the id of the length constant. A pointer has its storage class
// in a and its target in b, an image its sampled type in a and its Sampled operand in b.
struct Type {
    uint32_t op = 0;
    uint32_t a = 0, b = 0, c = 0; // operands as the opcode defines them
};

// -1 marks a missing decoration, since 0 is a valid location, binding and built-in number.
struct Decorations {
    int location = -1;
    int binding = -1;
    int builtIn = -1;
    std::string semantic;
};

std::string readString(const uint32_t* words, size_t count)
{
    // SPIR-V packs a string into words from the lowest byte up, so on a little-endian machine the
    // words can be read as characters. The length is bounded by the operand words in case the
    // closing zero is missing.
    const char* text = reinterpret_cast<const char*>(words);
    return std::string(text, strnlen(text, count * 4));
}

std::string upper(std::string text)
{
    // The cast comes first because toupper is undefined for negative character values.
    for (auto& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// "TEXCOORD1" -> ("TEXCOORD", 1), as Direct3D splits a semantic.
void splitSemantic(const std::string& text, GpuShaderInput& input)
{
    // Only digits at the end count: "SV_Target" has none and gets index 0.
    size_t end = text.size();
    while (end > 0 && std::isdigit(static_cast<unsigned char>(text[end - 1])))
        --end;
    input.semantic = text.substr(0, end);
    input.semanticIndex = end < text.size() ? static_cast<uint32_t>(std::stoul(text.substr(end))) : 0;
}

} // namespace

// Works in two steps. The walk only records what it meets, and the variables are resolved
// afterwards, when the tables are complete. Throws on a bad header, a broken instruction length or
// a missing entry point.
SpirvReflection reflectSpirv(std::span<const uint32_t> words)
{
    if (words.size() < 5 || words[0] != 0x07230203)
        throw std::runtime_error("not a SPIR-V module");

    SpirvReflection result;
    std::unordered_map<uint32_t, Type> types;
    std::unordered_map<uint32_t, uint32_t> constants;
    std::unordered_map<uint32_t, std::string> names;
    std::unordered_map<uint32_t, Decorations> decorations;
    struct Variable {
        uint32_t id, type, storage;
    };
    std::vector<Variable> variables;
    std::vector<uint32_t> interfaceIds;
    bool haveEntry = false;

    for (size_t at = 5; at < words.size();) {
        const uint32_t count = words[at] >> 16;
        const uint32_t op = words[at] & 0xffff;
        // The length includes the instruction's first word, so 0 is invalid and would also keep
        // the loop on the spot.
        if (count == 0 || at + count > words.size())
            throw std::runtime_error("truncated SPIR-V module");
        const uint32_t* w = &words[at];
        switch (op) {
        case OpEntryPoint:
            // Only the first entry point is described, and a model other than fragment or compute
            // is reported as vertex.
            if (!haveEntry) {
                haveEntry = true;
                const uint32_t model = w[1];
                result.stage = model == ModelFragment ? GpuStage::Fragment
                    : model == ModelCompute           ? GpuStage::Compute
                                                      : GpuStage::Vertex;
                // The name is a string of whole words; the interface ids follow it.
                size_t nameWords = 0;
                // The name ends in the first word that holds a zero byte. "main" fills one word
                // completely, so its closing zero takes a second one and the interface ids start
                // at w[5].
                while (3 + nameWords < count) {
                    const uint32_t word = w[3 + nameWords++];
                    if ((word >> 24) == 0 || (word & 0xff) == 0 || ((word >> 8) & 0xff) == 0
                        || ((word >> 16) & 0xff) == 0)
                        break;
                }
                for (size_t i = 3 + nameWords; i < count; ++i)
                    interfaceIds.push_back(w[i]);
            }
            break;
        case OpName:
            names[w[1]] = readString(w + 2, count - 2);
            break;
        case OpDecorate:
            // Decorations without a value have only three words and are passed over.
            if (count >= 4) {
                auto& d = decorations[w[1]];
                if (w[2] == DecLocation)
                    d.location = static_cast<int>(w[3]);
                else if (w[2] == DecBinding)
                    d.binding = static_cast<int>(w[3]);
                else if (w[2] == DecBuiltIn) {
                    d.builtIn = static_cast<int>(w[3]);
                    // A sample mask built-in counts whether the shader reads or writes it.
                    result.mayLeavePixels |= w[3] == BuiltInSampleMask;
                }
            }
            break;
        case OpKill:
        case OpTerminateInvocation:
        case OpDemoteToHelperInvocation:
            // One such instruction anywhere in the module is enough, even in a branch that may not
            // run.
            result.mayLeavePixels = true;
            break;
        case OpDecorateString:
            if (count >= 4 && w[2] == DecUserSemantic)
                decorations[w[1]].semantic = readString(w + 3, count - 3);
            break;
        case OpTypeInt:
        case OpTypeFloat:
        case OpTypeVector:
        case OpTypeArray:
        case OpTypePointer:
        case OpTypeSampledImage:
        case OpTypeSampler:
        case OpTypeStruct:
            // Absent operands become 0. For a struct only the opcode matters later, as its members
            // are not looked at.
            types[w[1]] = {op, count > 2 ? w[2] : 0, count > 3 ? w[3] : 0, 0};
            break;
        case OpTypeImage:
            // Sampled (operand 7): 1 with a sampler, 2 as storage.
            types[w[1]] = {op, w[2], count > 7 ? w[7] : 0, 0};
            break;
        case OpConstant:
            // Only the first value word is kept, which is enough for the array lengths looked up
            // below.
            if (count >= 4)
                constants[w[2]] = w[3];
            break;
        case OpVariable:
            variables.push_back({w[2], w[1], w[3]});
            break;
        default:
            break;
        }
        at += count;
    }
    if (!haveEntry)
        throw std::runtime_error("SPIR-V module without entry point");

    // A variable's type is a pointer, so the type it stands for is one step further. Null comes
    // back for kinds of type the walk does not record, and such variables are left out of the
    // result.
    auto pointee = [&](uint32_t pointerType) -> const Type* {
        auto p = types.find(pointerType);
        if (p == types.end() || p->second.op != OpTypePointer)
            return nullptr;
        auto t = types.find(p->second.b);
        return t == types.end() ? nullptr : &t->second;
    };
    auto typeOf = [&](uint32_t id) -> const Type* {
        auto t = types.find(id);
        return t == types.end() ? nullptr : &t->second;
    };

    for (const auto& v : variables) {
        const Type* type = pointee(v.type);
        if (!type)
            continue;
        // The lookup adds an entry of -1 values for an undecorated variable, so the tests below
        // need no separate case.
        const auto& dec = decorations[v.id];
        if (v.storage == StorageInput) {
            // Inputs the entry point does not list in its interface do not belong to it.
            if (std::find(interfaceIds.begin(), interfaceIds.end(), v.id) == interfaceIds.end())
                continue;
            GpuShaderInput input;
            uint32_t components = 1;
            const Type* scalar = type;
            if (type->op == OpTypeVector) {
                components = type->b;
                scalar = typeOf(type->a);
            }
            // The component type stays Other unless the scalar is a 32-bit float or integer.
            input.components = components;
            if (scalar && scalar->op == OpTypeFloat && scalar->a == 32)
                input.type = GpuComponentType::Float;
            else if (scalar && scalar->op == OpTypeInt && scalar->a == 32)
                input.type = scalar->b ? GpuComponentType::Int : GpuComponentType::Uint;
            input.builtIn = dec.builtIn >= 0;
            // The semantic is picked in a fixed order: the pixel position's own name, the semantic
            // string kept by the HLSL compiler, a name made from the built-in number, and last a
            // name derived from the location or the variable.
            input.location = dec.location >= 0 ? static_cast<uint32_t>(dec.location) : 0;
            // The HLSL compiler writes system values in capitals; the pixel position keeps one name.
            if (dec.builtIn == static_cast<int>(BuiltInFragCoord))
                input.semantic = "SV_Position";
            else if (!dec.semantic.empty())
                splitSemantic(dec.semantic, input);
            else if (dec.builtIn == static_cast<int>(BuiltInFrontFacing))
                input.semantic = "SV_IsFrontFace";
            else if (input.builtIn)
                input.semantic = "SV_" + std::to_string(dec.builtIn);
            else if (result.stage == GpuStage::Fragment) {
                // A fragment input without a semantic is named by its location, so location 2
                // becomes TEXCOORD2. In the other stages the variable's name serves instead:
                // "texcoord1" becomes TEXCOORD with index 1.
                input.semantic = "TEXCOORD";
                input.semanticIndex = input.location;
            } else
                splitSemantic(upper(names[v.id]), input);
            result.inputs.push_back(std::move(input));
        } else if ((v.storage == StorageUniformConstant || v.storage == StorageUniform) && dec.binding >= 0) {
            GpuShaderBinding binding;
            binding.binding = static_cast<uint32_t>(dec.binding);
            // An array gives one entry with a count, and its element type decides the kind: four
            // textures starting at binding 2 are reported as binding 2, count 4.
            const Type* element = type;
            if (type->op == OpTypeArray) {
                auto c = constants.find(type->b);
                binding.count = c == constants.end() ? 1 : c->second;
                element = typeOf(type->a);
            }
            if (!element)
                continue;
            if (v.storage == StorageUniform)
                binding.kind = GpuBindingKind::UniformBuffer;
            else if (element->op == OpTypeSampler)
                binding.kind = GpuBindingKind::Sampler;
            else if (element->op == OpTypeSampledImage)
                binding.kind = GpuBindingKind::CombinedImageSampler;
            else if (element->op == OpTypeImage)
                binding.kind = element->b == 2 ? GpuBindingKind::StorageImage : GpuBindingKind::SampledImage;
            else
                continue;
            result.bindings.push_back(binding);
        }
    }
    // GLSL leaves the pixel position out unless the shader reads it; it is always there.
    if (result.stage == GpuStage::Fragment) {
        bool havePosition = false;
        for (const auto& input : result.inputs)
            havePosition |= input.builtIn && input.semantic == "SV_Position";
        if (!havePosition) {
            GpuShaderInput position;
            position.semantic = "SV_Position";
            position.builtIn = true;
            position.components = 4;
            position.type = GpuComponentType::Float;
            result.inputs.insert(result.inputs.begin(), position);
        }
    }
    // Built-ins come first, then the others by location. The sort is stable, so a position
    // inserted at the front above stays there.
    std::stable_sort(result.inputs.begin(), result.inputs.end(), [](const auto& a, const auto& b) {
        if (a.builtIn != b.builtIn)
            return a.builtIn;
        return a.location < b.location;
    });
    std::sort(result.bindings.begin(), result.bindings.end(),
        [](const auto& a, const auto& b) { return a.binding < b.binding; });
    return result;
}

// Removes the semantic and user type strings along with the extension declarations that go with
// them. Reflection reads its semantics from these strings, so it has to see the module before this
// is applied. No id changes, and the rest is copied word for word.
std::vector<uint32_t> stripSemanticDecorations(std::span<const uint32_t> words)
{
    if (words.size() < 5)
        return {words.begin(), words.end()};
    std::vector<uint32_t> out(words.begin(), words.begin() + 5);
    out.reserve(words.size());
    for (size_t at = 5; at < words.size();) {
        const uint32_t count = words[at] >> 16;
        const uint32_t op = words[at] & 0xffff;
        // A broken length gives back the whole input rather than a half-filtered copy.
        if (count == 0 || at + count > words.size())
            return {words.begin(), words.end()};
        bool keep = true;
        // The member form carries the member number after the target id, so its decoration stands
        // one word later than in the plain form.
        if (op == OpDecorateString && count >= 3)
            keep = words[at + 2] != DecUserSemantic && words[at + 2] != DecUserType;
        else if (op == OpMemberDecorateString && count >= 4)
            keep = words[at + 3] != DecUserSemantic && words[at + 3] != DecUserType;
        else if (op == OpExtension) {
            const std::string name = readString(&words[at + 1], count - 1);
            keep = name != "SPV_GOOGLE_hlsl_functionality1" && name != "SPV_GOOGLE_user_type"
                && name != "SPV_GOOGLE_decorate_string";
        }
        if (keep)
            out.insert(out.end(), words.begin() + at, words.begin() + at + count);
        at += count;
    }
    return out;
}

// Makes the fragment output at location 1 the second blend source of location 0, which the SRC1
// blend values read. An output variable at location 1 is always taken this way, so a shader
// patched here cannot use that location for a second render target.
std::vector<uint32_t> patchDualSourceOutput(std::span<const uint32_t> words)
{
    std::vector<uint32_t> out(words.begin(), words.end());
    if (words.size() < 5)
        return out;
    // First pass: the fragment stage and its output variables.
    bool fragment = false;
    std::vector<uint32_t> outputs;
    // Decorations stand before the variables in a module, so the output ids have to be known from
    // a pass of their own before a decoration can be judged.
    for (size_t at = 5; at < words.size();) {
        const uint32_t count = words[at] >> 16, op = words[at] & 0xffff;
        if (count == 0 || at + count > words.size())
            return out;
        if (op == OpEntryPoint && count > 1)
            fragment = words[at + 1] == ModelFragment;
        else if (op == OpVariable && count >= 4 && words[at + 3] == StorageOutput)
            outputs.push_back(words[at + 2]);
        at += count;
    }
    if (!fragment)
        return out;
    out.assign(words.begin(), words.begin() + 5);
    for (size_t at = 5; at < words.size();) {
        const uint32_t count = words[at] >> 16, op = words[at] & 0xffff;
        const bool second = op == OpDecorate && count == 4 && words[at + 2] == DecLocation && words[at + 3] == 1
            && std::find(outputs.begin(), outputs.end(), words[at + 1]) != outputs.end();
        if (second) {
            const uint32_t target = words[at + 1];
            // One decoration of four words becomes two: location 0 and index 1 on the same id.
            // Since no new id is needed, the id bound in the header stays valid.
            out.insert(out.end(), {(4u << 16) | OpDecorate, target, DecLocation, 0u});
            out.insert(out.end(), {(4u << 16) | OpDecorate, target, DecIndex, 1u});
        } else
            out.insert(out.end(), words.begin() + at, words.begin() + at + count);
        at += count;
    }
    return out;
}

// Changes 32-bit float storage images declared as Rgba32f to Rgba16f, the working format. Integer
// images and other formats stay as they are. Only one operand word is overwritten, so lengths and
// ids do not move.
std::vector<uint32_t> patchStorageImageFormat(std::span<const uint32_t> words)
{
    std::vector<uint32_t> out(words.begin(), words.end());
    if (words.size() < 5)
        return out;
    constexpr uint32_t kSampledAsStorage = 2, kRgba32f = 1, kRgba16f = 2;
    std::vector<uint32_t> floats; // ids of 32-bit float types
    for (size_t at = 5; at < words.size();) {
        const uint32_t n = words[at] >> 16, op = words[at] & 0xffff;
        if (n == 0 || at + n > words.size())
            return std::vector<uint32_t>(words.begin(), words.end());
        // One pass is enough, because a scalar type is declared before the image type that names
        // it.
        if (op == OpTypeFloat && n >= 3 && words[at + 2] == 32)
            floats.push_back(words[at + 1]);
        else if (op == OpTypeImage && n >= 9 && words[at + 7] == kSampledAsStorage
            && std::find(floats.begin(), floats.end(), words[at + 2]) != floats.end() && words[at + 8] == kRgba32f)
            out[at + 8] = kRgba16f;
        at += n;
    }
    return out;
}

} // namespace Platform

namespace Platform {

// Rewrites a shader that only fetches texels from 2D float textures so that it reads them as
// storage images. The formats are indexed by binding number. An empty result means that the module
// cannot be converted. The first pass collects declarations, the second finds which variables may
// have a type of their own, and the third writes the new module.
std::vector<uint32_t> patchFetchesAsStorageReads(std::span<const uint32_t> words, std::span<const uint32_t> formats)
{
    if (words.size() < 5)
        return {};
    using namespace SpirvImageFormat;
    constexpr uint32_t kDim2D = 1, kSampledWithSampler = 1, kSampledAsStorage = 2;
    constexpr uint32_t kLodOperand = 2;
    // A binding beyond the list, or one given as 0, is read in the working format.
    auto formatAt = [&](uint32_t binding) {
        const uint32_t format = binding < formats.size() ? formats[binding] : 0;
        return format ? format : kRgba16f;
    };
    auto has = [](const std::vector<uint32_t>& ids, uint32_t id) {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    // First pass: the 2D float texture type, the storage image types of each format the
    // module may declare already (for the images it writes), the zero constants, the texture
    // variables and the ids holding a texture; anything that needs a sampler with it, or a
    // level, keeps the module as it is.
    std::vector<uint32_t> floats, zeros, textures, texturePointers, arrays, arrayPointers;
    std::unordered_map<uint32_t, uint32_t> constants, bindings, arrayLengths;
    // Stays 0 until the plain 2D type is met: no depth, no array layers, one sample, used with a
    // sampler and with no format given. The checks against it below therefore also test that it is
    // set.
    uint32_t textureType = 0;
    size_t textureAt = 0, firstFunction = 0;
    struct StorageType {
        uint32_t id;
        size_t at;
    };
    std::map<uint32_t, StorageType> storageTypes; // by format
    // A texture variable: its bindings (an array has several), the format it is read in, and
    // whether it must keep the one texture type (handed on whole, or an array).
    struct Variable {
        uint32_t id, binding, count;
        bool pinned;
        uint32_t format = 0;
    };
    std::vector<Variable> variables;
    std::unordered_map<uint32_t, size_t> variableOf, loadOf; // variable or load id -> variable
    // A single pass can fill these tables because a module puts decorations first, then types,
    // constants and variables, and its functions last.
    for (size_t at = 5; at < words.size();) {
        const uint32_t n = words[at] >> 16, op = words[at] & 0xffff;
        if (n == 0 || at + n > words.size())
            return {};
        const uint32_t* w = &words[at];
        if (op == OpDecorate && n >= 4 && w[2] == DecBinding)
            bindings[w[1]] = w[3];
        else if (op == OpTypeFloat && n >= 3 && w[2] == 32)
            floats.push_back(w[1]);
        else if (op == OpConstant && n >= 4) {
            constants[w[2]] = w[3];
            if (w[3] == 0)
                zeros.push_back(w[2]);
        } else if (op == OpTypeImage && n == 9 && w[3] == kDim2D && w[4] == 0 && w[5] == 0 && w[6] == 0
            && w[7] == kSampledWithSampler && w[8] == 0 && has(floats, w[2]))
            textureType = w[1], textureAt = at;
        else if (op == OpTypeImage && n == 9 && w[3] == kDim2D && w[4] == 0 && w[5] == 0 && w[6] == 0
            && w[7] == kSampledAsStorage && w[8] != 0 && has(floats, w[2]))
            storageTypes.try_emplace(w[8], StorageType{w[1], at});
        else if (op == OpTypeArray && n >= 4 && w[2] == textureType && textureType) {
            arrays.push_back(w[1]);
            // A length that is not a known constant is stored as 0, which later makes the
            // conversion give up.
            arrayLengths[w[1]] = constants.count(w[3]) ? constants[w[3]] : 0;
        } else if (op == OpTypeRuntimeArray && n >= 3 && w[2] == textureType && textureType)
            return {};
        else if (op == OpTypePointer && n == 4 && w[3] == textureType && textureType)
            texturePointers.push_back(w[1]);
        else if (op == OpTypePointer && n == 4 && has(arrays, w[3]))
            arrayPointers.push_back(w[1]);
        else if (op == OpVariable && n >= 4 && (has(texturePointers, w[1]) || has(arrayPointers, w[1]))) {
            // Without a binding there is no way to look up the variable's format.
            auto binding = bindings.find(w[2]);
            if (binding == bindings.end())
                return {};
            const bool array = has(arrayPointers, w[1]);
            uint32_t count = 1;
            if (array) {
                // The array type the pointer points to.
                for (size_t p = 5; p < at;) {
                    const uint32_t pn = words[p] >> 16;
                    if ((words[p] & 0xffff) == OpTypePointer && pn == 4 && words[p + 1] == w[1])
                        count = arrayLengths[words[p + 3]];
                    p += pn;
                }
                if (count == 0)
                    return {};
            }
            variableOf[w[2]] = variables.size();
            // An array is pinned from the start: its elements are reached through pointers that
            // name the shared texture type.
            variables.push_back({w[2], binding->second, count, array});
        } else if (op == OpFunction && !firstFunction)
            firstFunction = at;
        else if ((op == OpLoad || op == OpCopyObject || op == OpFunctionParameter) && n >= 3 && w[1] == textureType
            && textureType) {
            // This list takes in any value of the texture type, such as function parameters and
            // elements loaded from arrays. loadOf holds only loads straight from a variable, the
            // ones that can be given another type.
            textures.push_back(w[2]);
            if (op == OpLoad && n >= 4 && variableOf.count(w[3]))
                loadOf[w[2]] = variableOf[w[3]];
        } else if (op == OpTypeSampledImage || op == OpSampledImage || op == OpImage || op == OpImageQueryLevels)
            return {};
        at += n;
    }
    // 0 can mean "not found" for the function's place too, since the header occupies the first
    // words.
    if (!textureType || !firstFunction)
        return {};
    // Second pass over the code: a texture variable loaded and its loads read or measured
    // can take a type of its own; any other use of either keeps the shared type.
    for (size_t at = firstFunction; at < words.size();) {
        const uint32_t n = words[at] >> 16, op = words[at] & 0xffff;
        const uint32_t* w = &words[at];
        const bool own = (op == OpLoad && n >= 4 && variableOf.count(w[3]))
            || ((op == OpImageFetch || op == OpImageQuerySizeLod) && n >= 4 && loadOf.count(w[3]));
        if (!own)
            for (uint32_t i = 1; i < n; ++i) {
                if (auto v = variableOf.find(w[i]); v != variableOf.end())
                    variables[v->second].pinned = true;
                if (auto l = loadOf.find(w[i]); l != loadOf.end())
                    variables[l->second].pinned = true;
            }
        at += n;
    }
    // Each variable's format; the shared type takes the format of the pinned ones (they must
    // agree), else the working format when a variable has it.
    uint32_t shared = 0;
    for (auto& v : variables) {
        v.format = formatAt(v.binding);
        // An array has a single element type, so its bindings must agree: three textures from
        // binding 4 need the same format at 4, 5 and 6.
        for (uint32_t i = 1; i < v.count; ++i)
            if (formatAt(v.binding + i) != v.format)
                return {};
        if (v.format < kRgba32f || v.format > kRgba8)
            return {};
        if (v.pinned) {
            // Pinned variables all use the one shared type, which can carry only one format.
            if (shared && shared != v.format)
                return {};
            shared = v.format;
        }
    }
    if (!shared) {
        // With two free variables, one in kRgba8 and then one in kRgba16f, the shared type becomes
        // kRgba16f and the first gets a type of its own.
        shared = variables.empty() ? kRgba16f : variables.front().format;
        for (const auto& v : variables)
            if (v.format == kRgba16f)
                shared = kRgba16f;
    }
    // The other formats' image and pointer types: a storage type of the module's own where
    // it has one, new ids otherwise.
    uint32_t bound = words[3];
    struct Own {
        uint32_t type, pointer;
        bool declare;
    };
    std::map<uint32_t, Own> own; // by format
    for (const auto& v : variables)
        if (v.format != shared && !own.count(v.format)) {
            auto existing = storageTypes.find(v.format);
            const bool declare = existing == storageTypes.end();
            const uint32_t type = declare ? bound++ : existing->second.id;
            // The pointer type gets a new id even when the image type exists already; SPIR-V
            // forbids repeating an image type but allows equal pointer types.
            own[v.format] = {type, bound++, declare};
        }
    // Null means either that the id is no texture variable or that the variable keeps the shared
    // type, so the result also serves as a test in the third pass.
    auto ownOf = [&](uint32_t variable) -> const Own* {
        auto v = variableOf.find(variable);
        if (v == variableOf.end() || variables[v->second].format == shared)
            return nullptr;
        return &own.at(variables[v->second].format);
    };
    // A module may not declare the same storage image type twice: when it has one of the
    // shared format already, the one declared first stays (as the storage type) and every use
    // of the other names it.
    uint32_t dropped = 0, kept = textureType;
    // Keeping the earlier declaration matters because a type must be declared before it is used,
    // and uses of both ids are going to name the kept one.
    if (auto s = storageTypes.find(shared); s != storageTypes.end()) {
        dropped = textureAt < s->second.at ? s->second.id : textureType;
        kept = textureAt < s->second.at ? textureType : s->second.id;
    }
    // Third pass: the shared type becomes a storage image of its format; variables of other
    // formats move, typed anew, after every type the module declares; texel loads become
    // storage reads and size queries plain ones (reads have no levels to name).
    std::vector<uint32_t> out(words.begin(), words.begin() + 5);
    out[3] = bound;
    // A new format adds at most 13 words, nine for the image type and four for its pointer, and a
    // moved variable takes four.
    out.reserve(words.size() + 16 * own.size() + 4 * variables.size());
    const uint32_t sampledType = words[textureAt + 2];
    for (size_t at = 5; at < words.size();) {
        const uint32_t n = words[at] >> 16, op = words[at] & 0xffff;
        const uint32_t* w = &words[at];
        // Just before the first function the module's own types are all declared, including a
        // storage type that is reused here, and global variables may still follow.
        if (at == firstFunction) {
            for (const auto& [format, o] : own) {
                if (o.declare)
                    out.insert(out.end(),
                        {(9u << 16) | OpTypeImage, o.type, sampledType, kDim2D, 0u, 0u, 0u, kSampledAsStorage, format});
                out.insert(out.end(), {(4u << 16) | OpTypePointer, o.pointer, StorageUniformConstant, o.type});
            }
            for (const auto& v : variables)
                if (const Own* o = ownOf(v.id))
                    out.insert(out.end(), {(4u << 16) | OpVariable, o->pointer, v.id, StorageUniformConstant});
        }
        // The old declarations are skipped. A moved variable keeps its id, so its name, its
        // binding decoration and the entry point's interface still fit; the dropped type loses its
        // name together with its declaration.
        if ((dropped && (op == OpTypeImage || op == OpName) && w[1] == dropped)
            || (op == OpVariable && n >= 4 && ownOf(w[2]))) {
            at += n;
            continue;
        }
        // The instruction is copied first and then edited in the copy, so tests on w below still
        // see the original words.
        const size_t start = out.size();
        out.insert(out.end(), w, w + n);
        if (dropped) {
            // The places a type id can stand in the instructions that may name an image
            // type; anywhere else the module keeps its texture type, so it stays as it is.
            size_t from = n, to = n;
            if (op == OpTypePointer && n == 4)
                from = 3, to = 4;
            else if ((op == OpTypeArray || op == OpTypeRuntimeArray) && n >= 3)
                from = 2, to = 3;
            else if ((op == OpTypeStruct || op == OpTypeFunction) && n >= 2)
                from = 2;
            else if ((op == OpLoad || op == OpCopyObject || op == OpFunctionParameter || op == OpFunction
                         || op == OpFunctionCall || op == OpUndef || op == OpPhi || op == OpSelect
                         || op == OpCompositeExtract)
                && n >= 3)
                from = 1, to = 2;
            // Instructions whose later words are literals, or ids that cannot be types.
            const bool firstOnly = (op >= OpSourceContinued && op <= OpCapability) || op == OpDecorate
                || op == OpMemberDecorate || op == OpDecorateString || op == OpMemberDecorateString
                || op == OpConstant || op == OpSpecConstant || op == OpModuleProcessed;
            const bool noType = op == OpEntryPoint || op == OpExecutionMode;
            for (size_t i = 1; i < (noType ? 1 : firstOnly ? std::min<size_t>(n, 2) : n); ++i)
                if (out[start + i] == dropped) {
                    // The dropped id in an unexpected place, such as the target of a decoration,
                    // cannot be replaced with certainty, so the conversion is given up.
                    if (i < from || i >= to)
                        return {};
                    out[start + i] = kept;
                }
        }
        if (op == OpTypeImage && w[1] == kept) {
            // The kept type is either the former texture type, which turns from sampled to storage
            // here, or the module's own storage type, whose words already have these values.
            out[start + 7] = kSampledAsStorage;
            out[start + 8] = shared;
        } else if (op == OpLoad && n >= 4 && ownOf(w[3]))
            out[start + 1] = ownOf(w[3])->type;
        else if (op == OpImageFetch && n >= 5 && has(textures, w[3])) {
            // Five words mean a fetch without extra operands. Seven are accepted only when they
            // name a level that is a constant zero, because a storage read cannot choose a level.
            if (n != 5 && !(n == 7 && w[5] == kLodOperand && has(zeros, w[6])))
                return {};
            // Result type, result id, image and coordinate stay in place while the two level words
            // are cut off. The first word is then rewritten, as it holds the length as well as the
            // opcode.
            out.resize(start + 5);
            out[start] = (5u << 16) | OpImageRead;
        } else if (op == OpImageQuerySizeLod && n == 5 && has(textures, w[3])) {
            // The size of another level cannot be asked of a storage image, so only a constant
            // level zero can be dropped, which shortens the query from five words to four.
            if (!has(zeros, w[4]))
                return {};
            out.resize(start + 4);
            out[start] = (4u << 16) | OpImageQuerySize;
        }
        at += n;
    }
    return out;
}

} // namespace Platform
