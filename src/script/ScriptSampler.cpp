/*
 * Turns a script's sampler name into a GPU sampler by looking up its index in the shared state
 * list; a negative index means an unknown name.
 */
#include "script/ScriptSampler.h"

#include "script/ScriptBufferHost.h"
#include "shader/SamplerStateList.h"

namespace Plugin {

Platform::GpuSampler* getSamplerState(std::string_view name)
{
    const int index = Shader::SamplerStateList::findScriptName(name);
    if (index < 0)
        throw ScriptUsageError("invalid shader sampler type");
    return Shader::SamplerStateList::shared()[index].createResource();
}

Platform::GpuSampler* getDefaultSamplerState() { return getSamplerState("clamp"); }

} // namespace Plugin
