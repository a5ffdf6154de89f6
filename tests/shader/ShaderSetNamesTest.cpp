// Every entry of the shader tables has its compiled blob in the program.
#include <gtest/gtest.h>

#include "shader/EmbeddedShader.h"
#include "shader/ShaderSetNames.h"

using Shader::ShaderSetNames;

TEST(ShaderSetNamesTest, EveryTableEntryIsEmbedded)
{
    // The tables and the three names kept outside them go into one list, so a single loop checks
    // them alike.
    std::vector<std::string_view> names(ShaderSetNames::kImage.begin(), ShaderSetNames::kImage.end());
    names.insert(names.end(), ShaderSetNames::kDraw3DVertex.begin(), ShaderSetNames::kDraw3DVertex.end());
    names.insert(names.end(), ShaderSetNames::kDraw3DPixel.begin(), ShaderSetNames::kDraw3DPixel.end());
    names.insert(names.end(), ShaderSetNames::kCompute.begin(), ShaderSetNames::kCompute.end());
    names.insert(names.end(), {ShaderSetNames::kImageYuy2ToRgb, ShaderSetNames::kQuadPosition,
        ShaderSetNames::kQuadTexcoord});
    for (std::string_view name : names) {
        const Shader::EmbeddedShader* blob = Shader::findEmbeddedShader(name);
        // ASSERT rather than EXPECT, since the next lines read through the pointer. A SPIR-V
        // header is five words long, so the count is also checked before the first word is read.
        ASSERT_NE(blob, nullptr) << name;
        ASSERT_GE(blob->wordCount, 5u) << name;
        EXPECT_EQ(blob->words[0], 0x07230203u) << name; // SPIR-V magic
    }
}
