#pragma once
// The settings of one timeline layer. Only layers that differ from the defaults are
// stored in project files.
#include <cstdint>
#include <memory>
#include <string>

#include "system/IniFile.h"

namespace Edit {

struct Layer : std::enable_shared_from_this<Layer> {
    int32_t x = 0;
    int32_t y = 0;
    float volume = 100.0f;
    float balance = 0.0f;
    bool hide = false;
    std::u16string name;
    bool lock = false;
    int32_t index = 0;

    bool isDefault() const
    {
        return x == 0 && y == 0 && volume == 100.0f && balance == 0.0f && !hide && !lock && name.empty();
    }

    // A fresh default layer that keeps the index of the one it replaces.
    static std::shared_ptr<Layer> create(int32_t index)
    {
        auto layer = std::make_shared<Layer>();
        layer->index = index;
        return layer;
    }

    // Kept as one line, as scene names are (Scene::setName).
    void setName(std::u16string text);

    // The layer section's keys other than "layer" and "scene".
    void save(System::IniFile::Save& writer, int32_t sceneId, int32_t layerIndex) const;
    void load(const System::IniFile::SectionRef& section);
};

} // namespace Edit
