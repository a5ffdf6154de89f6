#pragma once
// The menu entry of one object or effect alias file in "%Alias%" (or, saved by an earlier
// version, in a folder below it named after its label). Its media and object kind are
// those of the effect that the file's first effect section names, read when first asked
// and read again on every ask until the file could be read.
#include <functional>

#include "effect/EffectMenuDefine.h"

namespace Effect {

class EffectDefine;

class AliasDefine : public EffectMenuDefine {
public:
    // Finds the definition of an effect name; null when there is none.
    using EffectFinder = std::function<EffectDefine*(std::u16string_view name)>;

    // extension: "object" or "effect"; kind: 100 or 101; folder: where the file lies below
    // the alias folder, names joined by "\" (empty: in it). A file in a folder is filed in
    // the menus under that folder until the user files it elsewhere.
    AliasDefine(std::u16string name, std::u16string extension, uint8_t kind, int32_t order, EffectFinder finder,
        std::u16string folder = {});

    const std::u16string& getName() const override { return name; }
    uint8_t getType() const override { return kind; }
    uint8_t getMedia() override;
    uint8_t getObjectKind() override;
    bool isDefineOf(const EffectBase&) const override { return false; }

    const std::u16string& getExtension() const { return extension; }
    const std::u16string& getFolder() const { return folder; }
    // "%Alias%/<folder>/<name>.<extension>", expanded.
    std::u16string getFilePath() const;
    // "%Alias%" with a folder of names joined by "\" below it, expanded.
    static std::u16string folderPath(const std::u16string& folder);

private:
    void readMedia();

    std::u16string name;
    std::u16string extension;
    std::u16string folder;
    uint8_t kind;
    uint8_t media = 0;
    uint8_t objectKind = 0;
    EffectFinder finder;
};

} // namespace Effect
