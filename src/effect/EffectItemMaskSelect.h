#pragma once
// The source of a mask (kind 15): a built-in figure, another scene, an image file or a
// named buffer of the render engine ("*" and its name). Exactly one source is active.
#include <functional>
#include <optional>

#include "effect/EffectItemSelect.h"

namespace Effect {

class EffectItemCheck;

class EffectItemMaskSelect : public EffectItem {
public:
    // lengthCheck: the effect's "シーンの長さを合わせる" item, or null.
    EffectItemMaskSelect(ItemList* owner, std::u16string name, EffectItemCheck* lengthCheck = nullptr);

    const EffectItemSelect::SharedList* figureList;
    int32_t figure = 1; // the chosen figure, or -1
    int32_t scene = -1; // the chosen scene id, or -1
    std::u16string path;
    EffectItemCheck* lengthCheck;
    // A figure or scene a file names that is not here: kept and written back unchanged;
    // the mask is what the other fields say. Whatever chooses a source clears it.
    std::u16string unlisted;
    // What an item with no source writes (its scene deleted): a buffer without a name, which
    // names no buffer, so the file reads back as no mask. An empty value cannot say it: older
    // files hold empty values, which read as the default figure.
    static constexpr std::u16string_view kNoSource = u"*";

    void copyFrom(const EffectItem& other) override;
    bool equals(const EffectItem& other) const override;
    std::unique_ptr<EffectItem> clone() const override;
    std::string toString() const override;
    // A figure, a scene, a file ("." or a leading "*"), else an unlisted name; empty
    // text raises.
    void fromString(std::string_view text) override;
    const std::u16string* getFilePath() const override;
    void setFilePath(const std::u16string& path) override;

    // Selects a scene by id; an id that no longer exists falls back to the first figure.
    void selectScene(int32_t id);
    bool hasMask() const { return figure >= 0 || (scene > 0) || (scene < 0 && !path.empty()); }

    // What the project tells about its scenes: a name by id (none when the scene is
    // gone), an id by exact name, and the length in seconds of a scene.
    struct SceneDirectory {
        std::function<std::optional<std::u16string>(int32_t id)> nameOf;
        std::function<std::optional<int32_t>(std::u16string_view name)> idOf;
        std::function<double(int32_t id)> seconds;
    };
    static void setSceneDirectory(SceneDirectory directory);

    // Seconds into the mask scene for a time t (seconds from the object's start) when the
    // object lasts objectSeconds: stretched to the scene's length with the length check on.
    double getSceneTime(double t, double objectSeconds) const;
};

} // namespace Effect
