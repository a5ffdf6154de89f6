#pragma once
// The registry of everything that can go into an object's effect chain or be chosen as a
// movement: the built-in movements and effect kinds, the object and effect alias files,
// and (as they arrive) script effects and filter plugins. Each kind is known only by its
// registry name; the registry keeps one default instance per kind, and every effect of an
// object is a clone of it.
//
// Registration runs in a fixed order at construction, and that order is the default menu
// order: the movements take 0 to 8, the built-in effect kinds 9 to 89. The effect
// libraries sit above this one, so the program hands their catalogues in; the registry
// registers the kinds by their place in the catalogue, whichever library they come from.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "effect/AliasDefine.h"
#include "effect/EffectBase.h"
#include "effect/EffectDefine.h"
#include "effect/EffectKind.h"
#include "effect/MovementDefine.h"
#include "effect/MovementParamsManager.h"
#include "effect/PaletteManager.h"
#include "system/File.h"
#include "system/Service.h"

namespace Effect {

class EffectService : public System::Service<EffectService> {
public:
    enum : uint8_t { kObjectMenu = 200, kFilterMenu = 201 };

    // What the input service tells about a dropped file; opened false when no reader took it.
    struct MediaProbe {
        bool opened = false;
        bool video = false;
        bool audio = false;
        int32_t frameCount = 0;
    };
    struct MediaReaders {
        std::function<MediaProbe(const std::u16string& path)> probe;
        std::function<bool(const std::u16string& extension)> readsExtension; // video or audio extension
    };

    // A loaded filter plugin as the registry takes it: the maker of its default instance
    // (the plugin layer sits above this one) and the menu category its table names.
    struct FilterPluginKind {
        std::function<std::shared_ptr<EffectBase>()> make;
        std::u16string category;
        const std::type_info* type = nullptr; // the class the error box names
    };

    // builtins: the catalogues of the effect libraries (empty: movements only, as tests use);
    // filterPlugins: the loaded filter plugins, registered after the built-in kinds.
    explicit EffectService(const EffectCatalogue& builtins = {}, const std::vector<FilterPluginKind>& filterPlugins = {});
    ~EffectService();
    EffectService(const EffectService&) = delete;
    EffectService& operator=(const EffectService&) = delete;

    // Constructs the default instance of T and enters it under its name; empty when the name
    // was taken or anything failed (an error box says which). Every construction uses up an
    // order number, a failing constructor does not.
    template <class T, class... Args>
    std::shared_ptr<T> registerEffect(Args&&... args);
    // Enters every filter plugin as an effect; an entry without saved menu settings takes
    // the plugin's category, else "カスタムオブジェクト" (input kinds) or "加工".
    void registerFilterPlugin(const std::vector<FilterPluginKind>& plugins);
    // Enters a movement that lives as long as the program.
    void registerMovement(const MovementBase& movement);
    // Script files: the installation files, then the script folder and its sub-folders (one
    // level). The first walk registers kinds and movements; a later one (discarding the
    // caches) gives registered scripts their new texts and registers the scripts it meets
    // for the first time.
    void registerScripts();
    void registerScriptFolder(const std::u16string* subFolder);
    enum class ScriptKind : uint8_t { kObject, kAnimation, kCamera, kSceneChange, kMovement };
    void registerScriptFile(ScriptKind kind, const std::u16string& path, const std::u16string* subFolder,
        bool installation, bool legacy, const std::optional<std::string>& engineKey);
    // Whether a file of the script folder may be read (file name, sub-folder or none);
    // the trust list installs it. Without one, those files are skipped with a warning.
    using ScriptTrust = std::function<bool(const std::u16string& fileName, const std::u16string* subFolder)>;
    static void setScriptTrust(ScriptTrust trust);

    // Enters every "%Alias%/*.<extension>" file: aliases are saved there, their label kept
    // with their menu settings. Then those that earlier versions saved in folders below it
    // named after their label (folders whose names a menu folder may carry): they still
    // load, filed under their folder until the user files them elsewhere.
    void registerAlias(const std::u16string& extension, uint8_t kind);
    // Drops every alias entry (each writes its menu settings back) before a new scan.
    void clearAliases();

    // Lookups. findEffect and findMovement throw "not found effect." / "not found movement.".
    EffectDefine& findEffect(std::u16string_view name) const;
    EffectDefine* tryFindEffect(std::u16string_view name) const;
    MovementDefine& findMovement(std::u16string_view name) const;
    // A new instance of the kind, or empty when no kind has that name.
    std::shared_ptr<EffectBase> createEffect(std::u16string_view name) const;
    // The name a legacy effect name stands for today ([OldScript] of effect.conf).
    std::u16string convertLegacyEffectName(std::u16string_view name) const;
    EffectDefine& findEffectByLegacyName(std::u16string_view name) const;

    // Menu entries of a group (0 all, 200 object menu, 201 filter menu, else a type) that may
    // follow an object of that media and object kind (0: any), sorted by order.
    std::vector<EffectMenuDefine*> getEffectList(uint8_t group, uint8_t media, uint8_t objectKind) const;
    // The distinct non-empty submenu labels of effects and aliases, in menu order.
    std::vector<const std::u16string*> getEffectLabels() const;
    // The listed movements (plus what the callback adds), sorted by order.
    std::vector<MovementDefine*> getMovementList(
        const std::function<void(std::vector<MovementDefine*>&)>& callback = {}) const;
    // Files the alias entry of that file (expanded path) under the label.
    void setAliasLabel(const std::u16string& path, const std::u16string& label);
    const std::vector<std::unique_ptr<AliasDefine>>& getAliases() const { return aliases; }

    // Dropped files.
    bool isObjectFile(const std::u16string& path) const;
    const char16_t* getInputEffectName(const std::u16string& path) const;
    // How files are opened: start-up installs the image reader's probe, and the input
    // service replaces it with its readers once it exists.
    void setMediaReaders(MediaReaders readers) { mediaReaders = std::move(readers); }

    // The output effect an object with this input effect gets.
    EffectDefine& getOutputEffect(EffectDefine& input) const;
    // The registered default instance of the kind named name, as class T.
    template <class T>
    std::shared_ptr<T> getDefaultEffect(std::u16string_view name) const;

    MovementParamsManager& movementParams() { return params; }
    PaletteManager& palettes() { return paletteManager; }
    bool isInitialised() const { return initialised; }
    int32_t getRegistrationCounter() const { return counter; }
    size_t effectCount() const { return effects.size(); }
    size_t movementCount() const { return movements.size(); }
    // Every effect entry, in no particular order.
    std::vector<EffectDefine*> getEffectDefines() const;

private:
    void registerBuiltins(const EffectCatalogue& builtins);
    // Steps shared by every registerEffect: enters the instance built by make.
    std::shared_ptr<EffectBase> enterEffect(const std::function<std::shared_ptr<EffectBase>()>& make,
        const std::type_info& type);
    // "class Effect::BokashiFilter": the class as the error texts name it.
    static std::string className(const std::type_info& type);
    static std::runtime_error defaultEffectNotFound(const std::string& className);

    // Lookups by a name view find entries without making a string (scripts create effects
    // by name while rendering).
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::u16string_view name) const { return std::hash<std::u16string_view>{}(name); }
    };
    template <class T>
    using NameTable = std::unordered_map<std::u16string, std::unique_ptr<T>, NameHash, std::equal_to<>>;

    MovementParamsManager params;
    PaletteManager paletteManager;
    bool initialised = false;
    int32_t counter = 0;
    NameTable<EffectDefine> effects;
    NameTable<MovementDefine> movements;
    std::vector<std::unique_ptr<AliasDefine>> aliases;
    // The real folders met so far are visited once: a link to a folder above (or beside)
    // would otherwise list the same files again, without end.
    void registerAliasFolder(const std::u16string& path, const std::u16string& folder, const std::u16string& extension,
        uint8_t kind, int depth, std::set<System::File::FolderIdentity>& visited);
    MediaReaders mediaReaders;
    // Script movements live as long as the registry; the table refers to them.
    std::vector<std::unique_ptr<MovementBase>> scriptMovements;
};

template <class T, class... Args>
std::shared_ptr<T> EffectService::registerEffect(Args&&... args)
{
    std::shared_ptr<EffectBase> entered = enterEffect(
        [&]() -> std::shared_ptr<EffectBase> { return std::make_shared<T>(std::forward<Args>(args)...); },
        typeid(T));
    return std::static_pointer_cast<T>(entered);
}

template <class T>
std::shared_ptr<T> EffectService::getDefaultEffect(std::u16string_view name) const
{
    if (EffectDefine* define = tryFindEffect(name))
        if (auto instance = std::dynamic_pointer_cast<T>(define->getRegisteredInstance()))
            return instance;
    throw defaultEffectNotFound(className(typeid(T)));
}

} // namespace Effect
