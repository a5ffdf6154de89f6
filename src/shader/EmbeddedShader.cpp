/*
 * Finds a shader by a linear search for its exact name, first in the program's own table and then,
 * under a mutex, in the registered tables in the order they were added, so a registered blob never
 * replaces a built-in one of the same name.
 */
#include "shader/EmbeddedShader.h"

#include <mutex>
#include <vector>

#include "system/Exception.h"

namespace Shader {
namespace {

struct Registry {
    std::mutex mutex;
    std::vector<std::span<const EmbeddedShader>> tables;
};

Registry& registry()
{
    // Made on the first call, so a registrar that is itself a static object can run before other
    // statics of the program exist.
    static Registry instance;
    return instance;
}

const EmbeddedShader* findIn(std::span<const EmbeddedShader> table, std::string_view name)
{
    for (const auto& shader : table)
        if (shader.name && name == shader.name)
            return &shader;
    return nullptr;
}

} // namespace

EmbeddedShaderRegistrar::EmbeddedShaderRegistrar(const EmbeddedShader* table, size_t count)
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // Only a view is kept: the table must stay in place as long as lookups run.
    r.tables.emplace_back(table, count);
}

const EmbeddedShader* findEmbeddedShader(std::string_view name)
{
    if (const auto* shader = findIn(builtInShaderTable(), name))
        return shader;
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    for (const auto& table : r.tables)
        if (const auto* shader = findIn(table, name))
            return shader;
    return nullptr;
}

const EmbeddedShader& getEmbeddedShader(std::string_view name)
{
    if (const auto* shader = findEmbeddedShader(name))
        return *shader;
    throw System::Exception::make("Shader::getEmbeddedShader", "embedded shader not found.",
        std::string(name).c_str());
}

} // namespace Shader
