#pragma once
// The registry entry of one effect kind: its menu settings, the registered default instance
// (the one its class's shared resources were made on, so they outlive every clone) and the
// user's saved defaults for the kind in "%Default%/<name>.effect".
#include <memory>

#include "effect/EffectMenuDefine.h"

namespace Effect {

class EffectDefine : public EffectMenuDefine {
public:
    EffectDefine(std::shared_ptr<EffectBase> instance, int32_t order);
    ~EffectDefine() override;

    const std::u16string& getName() const override { return name; }
    // The name through the language file's Effect table when one is loaded.
    std::u16string getLabel() const override;
    uint8_t getType() const override;
    uint8_t getMedia() override;
    uint8_t getObjectKind() override;
    bool isDefineOf(const EffectBase& effect) const override;

    // The kind's user default file, expanded; empty when the name cannot be a file name.
    std::u16string getDefaultFilePath() const;
    // A new instance sharing the default instance's resources (no user defaults copied).
    std::shared_ptr<EffectBase> createInstance() const;
    // The default instance, with the user's default file read into it on the first call
    // after start-up and after every save.
    const std::shared_ptr<EffectBase>& getDefaultInstance();
    // The default instance as registered, without looking for the user's file.
    const std::shared_ptr<EffectBase>& getRegisteredInstance() const { return instance; }
    // Writes the user's default file from an effect of this kind (atomically); an effect of
    // another kind is ignored. Throws when the file cannot be written.
    void saveDefaultInstance(const EffectBase& effect);
    // Deletes the user's default file and gives the default instance the class defaults
    // again; an effect of another kind is ignored.
    void resetDefaultInstance(const EffectBase& effect);

private:
    std::shared_ptr<EffectBase> instance;
    std::u16string name;
    bool loaded = false;
};

} // namespace Effect
