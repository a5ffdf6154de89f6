#pragma once
// The table of easing presets: the installation's "preset.params" and the user's
// "*.params" files of the default folder.
#include <memory>
#include <unordered_map>

#include "effect/MovementParamsDefine.h"

namespace Effect {

class MovementParamsManager {
public:
    // Folders: where "preset.params" and the user's files are (tests use their own).
    explicit MovementParamsManager(std::u16string installFolder = u"%AppInstall%",
        std::u16string userFolder = u"%Default%");

    void loadMovementParams();
    void registerMovementParams(const std::u16string& path, bool installation);
    std::vector<MovementParamsDefine*> getParamsList() const;
    std::vector<const std::u16string*> getParamsLabels() const;
    const MovementParamsDefine* find(const std::u16string& name) const;

    // The user file a new preset of that name is saved as (unsafe names throw).
    std::u16string userFilePath(std::u16string_view name) const;

private:
    std::unordered_map<std::u16string, std::unique_ptr<MovementParamsDefine>> presets;
    int32_t counter = 0;
    std::u16string installFolder;
    std::u16string userFolder;
};

} // namespace Effect
