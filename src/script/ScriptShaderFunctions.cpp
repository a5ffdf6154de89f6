// The shader functions of the "obj" table: a script's own pixel and compute shaders.
#include "script/ScriptBufferFunctions.h"
#include "script/ScriptBufferRun.h"
#include "script/ScriptShader.h"

namespace Plugin::ScriptBufferFunctions {
namespace {

// The type is checked before the text is read, so a missing name or one of another type gives the
// same script error that the callers raise for a name they cannot find.
std::string_view shaderName(ScriptCall& call)
{
    if (!call.isText(1))
        throw ScriptError("invalid shader name");
    return call.text(1);
}

// A missing argument and a nil both give an empty optional, so a script can pass nil for the blend
// and still name a sampler after it.
std::optional<std::string_view> optionalText(ScriptCall& call, int index)
{
    return call.isNoneOrNil(index) ? std::nullopt : std::optional(call.text(index));
}

// obj.pixelshader(name, outputs, [inputs], [constants], [blend], [sampler])
int pixelShader(ScriptCall& call)
{
    // Declared before pass, so it is destroyed after the buffer lists that are read through it.
    ScriptBufferRun run(call.instance());
    ScriptShader::PixelCall pass;
    pass.shader = shaderName(call);
    // Looked up before the lists are read, so an unknown shader ends the call before a buffer is
    // asked for.
    if (!run.findPixelShader(pass.shader))
        throw ScriptError("invalid shader name");
    pass.outputs = readBufferList(call, run, 2, ShaderBufferUse::kOutput);
    pass.inputs = readBufferList(call, run, 3, ShaderBufferUse::kInput);
    pass.constants = readNumbers(call, 4);
    pass.blend = optionalText(call, 5);
    pass.sampler = optionalText(call, 6);
    ScriptShader::runPixelShader(run, pass);
    return 0;
}

// obj.computeshader(name, outputs, [inputs], [constants], [x], [y], [z], [sampler])
int computeShader(ScriptCall& call)
{
    ScriptBufferRun run(call.instance());
    ScriptShader::ComputeCall pass;
    pass.shader = shaderName(call);
    if (!run.findComputeShader(pass.shader))
        throw ScriptError("invalid shader name");
    pass.outputs = readBufferList(call, run, 2, ShaderBufferUse::kOutput);
    pass.inputs = readBufferList(call, run, 3, ShaderBufferUse::kInput);
    pass.constants = readNumbers(call, 4);
    // Group counts left out are 1: a script that gives only x = 4 asks for 4 by 1 by 1 groups. The
    // range is left to runComputeShader.
    pass.x = call.optionalInteger(5, 1);
    pass.y = call.optionalInteger(6, 1);
    pass.z = call.optionalInteger(7, 1);
    pass.sampler = optionalText(call, 8);
    ScriptShader::runComputeShader(run, pass);
    return 0;
}

constexpr ScriptFunction kFunctions[] = {
    scriptFunction<"pixelshader", pixelShader>(),
    scriptFunction<"computeshader", computeShader>(),
};

} // namespace

std::span<const ScriptFunction> shaderFunctions() { return kFunctions; }

} // namespace Plugin::ScriptBufferFunctions
