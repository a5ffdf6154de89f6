#pragma once
// The open project: its path, the scene it shows, its scenes by id and the settings that
// plugins keep in it.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "edit/Scene.h"

namespace Edit {

class Project {
public:
    // Scene ids hash with FNV-1a over their four bytes.
    struct IdHash {
        size_t operator()(int32_t id) const
        {
            uint32_t h = 2166136261u;
            for (int i = 0; i < 4; ++i)
                h = (h ^ ((uint32_t(id) >> (8 * i)) & 0xff)) * 16777619u;
            return h;
        }
    };

    std::u16string path;
    int32_t displayScene = 0;
    std::unordered_map<int32_t, SceneRef, IdHash> scenes;
    // Plugin name -> key -> value, all UTF-8. Ordered so files come out the same each time.
    std::map<std::string, std::map<std::string, std::string>> pluginSettings;

    SceneRef getScene(int32_t id) const;
    SceneRef getOrCreateScene(int32_t id);
    int32_t getFreeSceneId() const;
    std::vector<SceneRef> getScenes() const;
    void deleteScene(int32_t id);
    void clear();

    void save(const std::u16string& path) const;
    // Reads into a cleared project. True when every object loaded.
    bool load(const std::u16string& path);
    // The same from a document in memory (recovery snapshots, tests).
    bool load(System::IniFile& document);
    // Re-roots the file paths of missing files below the old project folder to the new
    // one, once `ask` (given the untranslated question) agreed; a refusal changes nothing.
    void updateEffectItemFilePath(const std::u16string& newPath, const std::function<bool(const char16_t*)>& ask);
};

} // namespace Edit
