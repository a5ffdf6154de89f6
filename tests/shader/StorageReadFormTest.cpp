// The storage-read forms a software device runs in place of the built-in shaders: each one a
// valid module, and the line walks that also write a working-format image get one too.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/gpu/SpirvReflect.h"
#include "shader/EmbeddedShader.h"

namespace {

// spirv-val's verdict on the words; empty when it accepts them.
std::string validationFailure(std::span<const uint32_t> words)
{
    const std::filesystem::path file = std::filesystem::temp_directory_path()
        / ("storage_read_" + std::to_string(::getpid()) + ".spv");
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(words.data()), std::streamsize(words.size() * sizeof(uint32_t)));
    }
    const std::string command = "spirv-val --target-env vulkan1.3 " + file.string() + " 2>&1";
    std::string text;
    int status = -1;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe))
            text += buffer;
        status = ::pclose(pipe);
    }
    std::filesystem::remove(file);
    return status == 0 ? std::string() : text.empty() ? std::string("spirv-val did not run") : text;
}

} // namespace

TEST(StorageReadFormTest, EveryFormIsAValidModuleAndLineWalksWritingTheWorkingFormatHaveOne)
{
    if (std::system("spirv-val --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "spirv-val is not installed";
    int forms = 0;
    for (const Shader::EmbeddedShader& shader : Shader::builtInShaderTable()) {
        const std::vector<uint32_t> reads = Platform::patchFetchesAsStorageReads(shader.code());
        if (reads.empty())
            continue;
        ++forms;
        EXPECT_EQ(validationFailure(reads), "") << shader.name;
    }
    EXPECT_GT(forms, 0);
    // These read texture0 texel by texel and write dst, declared as the working format.
    for (const char* name : {"bokashi_pair_h.comp", "bokashi_grow_v.comp", "bokashi_zero_h.comp",
             "bokashi_clamp_v.comp", "sharpen_across.comp"})
        EXPECT_FALSE(Platform::patchFetchesAsStorageReads(Shader::getEmbeddedShader(name).code()).empty()) << name;
}
