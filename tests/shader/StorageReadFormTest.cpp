// The storage-read forms a software device runs in place of the built-in shaders: each one a
// valid module, and the line walks that also write a working-format image get one too.
#include <gtest/gtest.h>

#include <algorithm>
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

// The format sets the forms are checked in: all of one format, and each other format on one
// of the first two bindings beside working-format ones.
std::vector<std::vector<uint32_t>> formatSets()
{
    using namespace Platform::SpirvImageFormat;
    std::vector<std::vector<uint32_t>> sets{{}};
    for (uint32_t format : {kRgba32f, kR32f, kRgba8}) {
        sets.push_back(std::vector<uint32_t>(16, format));
        for (size_t binding : {0, 1}) {
            std::vector<uint32_t> one(16, kRgba16f);
            one[binding] = format;
            sets.push_back(one);
        }
    }
    return sets;
}

} // namespace

TEST(StorageReadFormTest, EveryFormInEveryFormatIsAValidModuleAndLineWalksWritingTheWorkingFormatHaveOne)
{
    ASSERT_EQ(std::system("spirv-val --version > /dev/null 2>&1"), 0) << "spirv-val is not installed (tools/setup installs it)";
    int forms = 0;
    for (const Shader::EmbeddedShader& shader : Shader::builtInShaderTable()) {
        std::vector<std::vector<uint32_t>> seen;
        for (const auto& formats : formatSets()) {
            const std::vector<uint32_t> reads = Platform::patchFetchesAsStorageReads(shader.code(), formats);
            if (reads.empty() || std::find(seen.begin(), seen.end(), reads) != seen.end())
                continue;
            seen.push_back(reads);
            ++forms;
            EXPECT_EQ(validationFailure(reads), "") << shader.name << " in formats " << formats[0] << ","
                                                    << (formats.size() > 1 ? formats[1] : 0);
        }
    }
    EXPECT_GT(forms, 0);
    // These read texture0 texel by texel and write dst, declared as the working format.
    for (const char* name : {"bokashi_pair_h.comp", "bokashi_grow_v.comp", "bokashi_zero_h.comp",
             "bokashi_clamp_v.comp", "sharpen_across.comp"})
        EXPECT_FALSE(Platform::patchFetchesAsStorageReads(Shader::getEmbeddedShader(name).code()).empty()) << name;
}

// Each texture takes the format bound to it, unless the shader hands textures of different
// formats to one function, which has one type for them.
TEST(StorageReadFormTest, TexturesHandedToOneFunctionMustShareAFormat)
{
    using namespace Platform::SpirvImageFormat;
    struct Case {
        const char* shader;
        std::vector<uint32_t> formats;
        bool form;
    };
    const Case cases[] = {
        {"noise.frag", {kRgba32f, kRgba16f}, true}, // texelFetch on each
        {"noise.frag", {kR32f, kRgba8}, true},
        {"diffusion.frag", {kR32f, kR32f}, true}, // both through loadTexel
        {"diffusion.frag", {kR32f, kRgba16f}, false},
        {"diffusion.frag", {kRgba16f, kRgba8}, false},
        {"noise.frag", {99, kRgba16f}, false}, // not a format a texture is read in
    };
    for (const auto& c : cases)
        EXPECT_EQ(Platform::patchFetchesAsStorageReads(Shader::getEmbeddedShader(c.shader).code(), c.formats).empty(),
            !c.form)
            << c.shader << " " << c.formats[0] << "," << c.formats[1];
}
