#pragma once
// Reads a Wavefront OBJ model with its MTL material library into a ModelBuffer. A small
// subset of the formats is read: positions, texture coordinates, normals, faces (fans of
// position/texture/normal triplets), groups, materials (diffuse colour, alpha, diffuse
// texture). The y axis is turned downward; a mirrored load flips the model in depth and
// keeps every triangle's winding. Texture and library names are relative to the model's
// folder.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "media/ModelBuffer.h"

namespace Media {

class ModelLoaderObj {
public:
    // Whether a texture's lower-case extension is one the media input can open. The input
    // service installs its own check; until then common image extensions pass.
    using TextureExtensionCheck = std::function<bool(const std::u16string& extension)>;
    static void setTextureExtensionCheck(TextureExtensionCheck check);

    static bool isObjFile(std::u16string_view path);
    // The model, or empty when the file is not an OBJ file or cannot be read (the error
    // has been logged).
    static std::shared_ptr<ModelBuffer> load(const std::u16string& path, bool mirror);

    // Throws the program's errors: "obj file read failed", "mtllib file read failed",
    // "invalid vertex index" and the others of the format's rules.
    std::shared_ptr<ModelBuffer> loadFromFile(const std::u16string& path, bool mirror);

private:
    struct Material {
        std::string textureName; // as written in the library
        float color[3] = {0.5f, 0.5f, 0.5f};
        float alpha = 1.0f;
    };
    struct Index {
        int32_t position, texture, normal;
    };
    struct RawPart {
        std::string material; // empty: no material
        std::vector<Index> indices;
    };

    void parseObjLine(std::string_view keyword, std::string_view rest);
    void parseFace(const std::vector<std::string_view>& tokens);
    void parseMaterial(std::string_view name);
    void parseMaterialLine(std::string_view keyword, std::string_view rest);
    void parseMaterialNew(const std::vector<std::string_view>& tokens);
    void parseMaterialK(const std::vector<std::string_view>& tokens);
    std::string_view parseMaterialMapOption(std::string_view rest);
    Material& getCurrentMaterial();
    RawPart& startPart();
    std::u16string relativePath(std::string_view name) const;
    std::shared_ptr<ModelBuffer> buildModel() const;

    std::u16string folder; // the model's folder, without a trailing separator
    std::string fileName;  // the model file, named in the errors
    size_t triangles = 0;
    std::vector<float> positions;
    std::vector<float> textureCoordinates;
    std::vector<float> normals;
    std::vector<RawPart> rawParts;
    int32_t currentPart = -1; // index into rawParts
    std::unordered_map<std::string, Material> materials;
    Material* currentMaterial = nullptr;
    bool mirror = false;
    // Where parsing is, for the error texts.
    const char* fileKind = "obj";
    int32_t lineNumber = 0;
};

} // namespace Media
