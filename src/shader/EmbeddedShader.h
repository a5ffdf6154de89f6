#pragma once
// The shaders compiled into the program: SPIR-V words found by the GLSL file's name
// ("image_02.frag"). The build compiles every file of src/shader/glsl into the program's
// table; a test executable may register a table of its own.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace Shader {

struct EmbeddedShader {
    const char* name;
    const uint32_t* words;
    size_t wordCount;

    std::span<const uint32_t> code() const { return {words, wordCount}; }
};

// The program's own table (generated at build time).
std::span<const EmbeddedShader> builtInShaderTable();

// The blob of that name, or null.
const EmbeddedShader* findEmbeddedShader(std::string_view name);
// The blob of that name; throws "embedded shader not found." when there is none.
const EmbeddedShader& getEmbeddedShader(std::string_view name);

// Adds a table to the lookup for the life of the process (static objects of a test).
struct EmbeddedShaderRegistrar {
    EmbeddedShaderRegistrar(const EmbeddedShader* table, size_t count);
};

} // namespace Shader
