/*
 * Fills the tables of movements, effects and aliases at construction and answers lookups by name
 * from them. One counter numbers the entries of all three as they arrive, so the order of the
 * registration calls decides the order of the entries. Effects pass through enterEffect, which
 * reports a failure in an error box and returns empty, so one bad kind does not stop the rest.
 * Aliases come from a recursive folder scan and find their effect through the registry.
 */
#include "effect/EffectService.h"

#include <algorithm>
#include <cxxabi.h>

#include "effect/SafeName.h"
#include "system/Exception.h"
#include "system/ExceptionBox.h"
#include "system/File.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/SettingService.h"
#include "system/Text.h"

namespace Effect {

EffectService::EffectService(const EffectCatalogue& builtins, const std::vector<FilterPluginKind>& filterPlugins)
{
    for (const MovementBase* movement : builtinMovements())
        registerMovement(*movement);
    // The finder captures this registry, so it must be taken back before the registry goes away;
    // the destructor does that.
    MovementBase::setFinder([this](std::u16string_view name) -> const MovementBase* {
        auto it = movements.find(name);
        return it == movements.end() ? nullptr : &it->second->getMovement();
    });
    MovementBase::publishNoMove(&findMovement(u"移動無し").getMovement());
    // The results are dropped: these two calls are here because findMovement throws, which ends
    // construction when either movement failed to register.
    findMovement(u"直線移動(時間制御)");
    findMovement(u"再生範囲");

    registerBuiltins(builtins);
    registerScripts();
    registerFilterPlugin(filterPlugins);

    clearAliases();
    registerAlias(u"object", EffectMenuDefine::kObjectAlias);
    registerAlias(u"effect", EffectMenuDefine::kEffectAlias);
    params.loadMovementParams();
    paletteManager.loadPalettes();
    // Set last, so isInitialised stays false throughout the registration steps above.
    initialised = true;
}

EffectService::~EffectService()
{
    // Items made later fall back to the program's own movement instances.
    MovementBase::setFinder({});
    MovementBase::publishNoMove(nullptr);
}

void EffectService::registerBuiltins(const EffectCatalogue& builtins)
{
    // Sorted in a copy, as the catalogue is const. Kinds at places 3, 1, 2 register as 1, 2, 3;
    // the stable sort keeps equal places in the order they were listed.
    EffectCatalogue ordered = builtins;
    std::stable_sort(ordered.begin(), ordered.end(),
        [](const EffectKind* a, const EffectKind* b) { return a->place < b->place; });
    for (const EffectKind* kind : ordered)
        kind->registerKind(*this);
}

void EffectService::registerFilterPlugin(const std::vector<FilterPluginKind>& plugins)
{
    for (const FilterPluginKind& plugin : plugins) {
        std::shared_ptr<EffectBase> instance = enterEffect(plugin.make, plugin.type ? *plugin.type : typeid(EffectBase));
        // enterEffect has already shown the error box; the remaining plugins are still registered.
        if (!instance)
            continue;
        EffectDefine* define = tryFindEffect(instance->name);
        if (!define || define->hadSettings())
            continue;
        if (!plugin.category.empty())
            define->setMenuLabel(plugin.category);
        else
            define->setMenuLabel(instance->type == EffectBase::kInput ? u"カスタムオブジェクト" : u"加工");
    }
}

void EffectService::registerMovement(const MovementBase& movement)
{
    // Taken before the duplicate check, so a refused movement leaves a gap: if number 2 goes to a
    // duplicate, the next movement gets 3.
    const int32_t order = counter++;
    const std::u16string name = movement.name;
    if (movements.count(name)) {
        System::showErrorBox(System::formatText("Failed to register movement. [%s]\n\n%s",
            System::WideToUtf8(name).c_str(), "Duplicate movements with the same key exist."));
        return;
    }
    try {
        // The movement outlives the registry, so the entry only refers to it.
        std::shared_ptr<const MovementBase> held(std::shared_ptr<const MovementBase>(), &movement);
        movements.emplace(name, std::make_unique<MovementDefine>(std::move(held), order));
        System::Log::infoWide("Effect::EffectService::registerMovement",
            System::formatText("register movement [%s]", System::WideToUtf8(name).c_str()));
    } catch (const std::exception& e) {
        System::showErrorBox(System::formatText("Failed to register movement. [%s]\n\n%s",
            System::WideToUtf8(name).c_str(), e.what()));
    }
}

std::shared_ptr<EffectBase> EffectService::enterEffect(const std::function<std::shared_ptr<EffectBase>()>& make,
    const std::type_info& type)
{
    try {
        std::shared_ptr<EffectBase> instance = make();
        const int32_t order = counter++;
        const std::u16string name = instance->name;
        if (effects.count(name)) {
            System::showErrorBox(System::formatText("Failed to register effect. [%s]\n\n%s",
                System::WideToUtf8(name).c_str(), "Duplicate effects with the same key exist."));
            return {};
        }
        // A kind whose shared resources cannot be made is not kept (nor its menu settings).
        instance->createCommonResource();
        effects.emplace(name, std::make_unique<EffectDefine>(instance, order));
        System::Log::infoWide("Effect::EffectService::registerEffect",
            System::formatText("register effect [%s]", System::WideToUtf8(name).c_str()));
        // Runs after the instance is entered and its order number taken, so the kind can already
        // be found by name meanwhile.
        instance->initDefaults();
        return instance;
    } catch (const std::exception& e) {
        // The class is named here instead of the effect, because the constructor may have thrown
        // before any instance with a name existed.
        System::showErrorBox(System::Utf8ToWide(
            System::formatNarrow("Failed to register effect. [%s]\n\n%s", className(type).c_str(), e.what())));
        return {};
    }
}

std::string EffectService::className(const std::type_info& type)
{
    int status = 0;
    // The demangler allocates the text with malloc, so it is copied into a string and then freed;
    // freeing null is harmless. When demangling fails, the raw type name is used.
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    return "class " + name;
}

// Only builds the exception. getDefaultEffect throws it both when no kind has the name and when
// the registered instance is not of the class asked for.
std::runtime_error EffectService::defaultEffectNotFound(const std::string& name)
{
    return System::Exception::make("Effect::EffectService::getDefaultEffect", "default effect not found",
        name.c_str());
}

void EffectService::clearAliases() { aliases.clear(); }

void EffectService::registerAlias(const std::u16string& extension, uint8_t kind)
{
    const std::u16string folder = System::FileName::expand(u"%Alias%");
    // New for each scan: the object and effect scans walk the same folders, and a shared set would
    // make the second one skip them all.
    std::set<System::File::FolderIdentity> visited;
    if (!folder.empty())
        registerAliasFolder(folder, u"", extension, kind, 0, visited);
}

namespace {

// The last part of a listed path: the folder listing joins with "/", and a "\" is a
// character of the name.
std::u16string ownName(const std::u16string& path) { return path.substr(path.rfind(u'/') + 1); }

} // namespace

// Registers the files of this folder before going into its sub-folders, so its own aliases get the
// lower order numbers. path is the place on disk, joined with "/"; folder is the menu label,
// joined with "\", and grows from empty to "A" to "A\B" on the way down.
void EffectService::registerAliasFolder(const std::u16string& path, const std::u16string& folder,
    const std::u16string& extension, uint8_t kind, int depth, std::set<System::File::FolderIdentity>& visited)
{
    // Deep enough for any filing a person makes.
    constexpr int kDeepest = 8;
    const auto identity = System::File::folderIdentity(path);
    if (!identity || !visited.insert(*identity).second)
        return;
    for (const System::File::FileEntry& file : System::File::findFiles(path + u"/*." + extension)) {
        // The listing ignores case; an alias is only what carries the extension exactly. The
        // name is all after the folder: a "\" inside it is part of the name here, never a
        // folder, so such a file cannot pass for (and take the settings of) an alias filed
        // in a folder or one that bears the name's tail.
        const std::u16string fileName = ownName(file.path);
        // At least one character must stand before the dot. For "object" the limit is 7: ".object"
        // has 7 characters and is skipped, "a.object" has 8 and gives the name "a".
        if (fileName.size() <= extension.size() + 1
            || fileName.compare(fileName.size() - extension.size(), extension.size(), extension) != 0)
            continue;
        const std::u16string name = fileName.substr(0, fileName.size() - extension.size() - 1);
        const int32_t order = counter++;
        try {
            aliases.push_back(std::make_unique<AliasDefine>(name, extension, kind, order,
                [this](std::u16string_view effectName) { return tryFindEffect(effectName); }, folder));
            System::Log::infoWide("Effect::EffectService::registerAlias",
                System::formatText("register alias [%s]", System::WideToUtf8(name).c_str()));
        } catch (const std::exception& e) {
            System::showErrorBox(System::Utf8ToWide(System::formatNarrow(
                "Failed to register alias. [%s]\n\n%s", System::WideToUtf8(name).c_str(), e.what())));
        }
    }
    // The top folder is depth 0, so files at depth 8 are still registered but no folder below them
    // is entered.
    if (depth >= kDeepest)
        return;
    for (const System::File::FileEntry& sub : System::File::findDirectories(path + u"/*")) {
        const std::u16string subName = ownName(sub.path);
        // A folder the menus could not file under is not an alias folder.
        if (!SafeName::isMenuName(subName))
            continue;
        registerAliasFolder(path + u"/" + subName, folder.empty() ? subName : folder + u"\\" + subName, extension, kind,
            depth + 1, visited);
    }
}

// The pointer belongs to the registry. Later registrations do not move the entry, since the table
// holds it through a unique_ptr and rehashing leaves the object in place.
EffectDefine* EffectService::tryFindEffect(std::u16string_view name) const
{
    auto it = effects.find(name);
    return it == effects.end() ? nullptr : it->second.get();
}

EffectDefine& EffectService::findEffect(std::u16string_view name) const
{
    if (EffectDefine* define = tryFindEffect(name))
        return *define;
    throw System::Exception::make("Effect::EffectService::findEffect", "not found effect.",
        System::WideToUtf8(name).c_str());
}

MovementDefine& EffectService::findMovement(std::u16string_view name) const
{
    auto it = movements.find(name);
    if (it == movements.end())
        throw System::Exception::make("Effect::EffectService::findMovement", "not found movement.");
    return *it->second;
}

std::shared_ptr<EffectBase> EffectService::createEffect(std::u16string_view name) const
{
    EffectDefine* define = tryFindEffect(name);
    return define ? define->createInstance() : nullptr;
}

// Falls back to the given name when the settings service, the section or the key is absent, so the
// result need not be a registered name.
std::u16string EffectService::convertLegacyEffectName(std::u16string_view name) const
{
    Setting::SettingService* settings = Setting::SettingService::get();
    if (!settings)
        return std::u16string(name);
    const System::IniFile::SectionRef section = settings->effectConf().getSection("OldScript");
    if (!section.exists())
        return std::u16string(name);
    const System::IniFile::VALUE* value = section.keyMap().find(System::WideToUtf8(name));
    return value ? value->toString() : std::u16string(name);
}

// A registered name wins over the conversion table. If "A" is converted to "B", "A" is returned
// while it is registered, else "B"; when that is unknown too, the exception names "B". The
// conversion is applied once, not in a chain.
EffectDefine& EffectService::findEffectByLegacyName(std::u16string_view name) const
{
    if (EffectDefine* define = tryFindEffect(name))
        return *define;
    return findEffect(convertLegacyEffectName(name));
}

std::vector<EffectDefine*> EffectService::getEffectDefines() const
{
    std::vector<EffectDefine*> list;
    list.reserve(effects.size());
    for (const auto& [name, define] : effects)
        list.push_back(define.get());
    return list;
}

EffectDefine& EffectService::getOutputEffect(EffectDefine& input) const
{
    // The output kinds are looked up by name and must be registered themselves; with an empty
    // catalogue findEffect throws here. Media other than these three throws as well.
    switch (input.getMedia()) {
    case EffectBase::kVideo:
        return findEffect(input.getName() == u"フレームバッファ" ? u"基本出力" : u"標準描画");
    case EffectBase::kAudio:
        return findEffect(u"音声再生");
    case EffectBase::kVideoAudio:
        return findEffect(u"映像再生");
    default:
        throw System::Exception::make("Effect::EffectService::getOutputEffect", "invalid input effect type.");
    }
}

} // namespace Effect
