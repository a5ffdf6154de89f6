// The walk that turns script files into registered kinds and movements.
#include "effect/EffectService.h"
#include "effect/ScriptEffect.h"
#include "effect/ScriptFileParser.h"
#include "effect/ScriptMovement.h"
#include "system/Exception.h"
#include "system/File.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/Text.h"

namespace Effect {

namespace {

EffectService::ScriptTrust& trustHook()
{
    static EffectService::ScriptTrust trust;
    return trust;
}

using Kind = EffectService::ScriptKind;

struct Extension {
    const char16_t* name;
    Kind kind;
};

// New-style kinds first, then the legacy ones: one folder's files in this order.
constexpr Extension kExtensions[] = {{u"obj2", Kind::kObject}, {u"anm2", Kind::kAnimation},
    {u"cam2", Kind::kCamera}, {u"scn2", Kind::kSceneChange}, {u"tra2", Kind::kMovement}, {u"obj", Kind::kObject},
    {u"anm", Kind::kAnimation}, {u"cam", Kind::kCamera}, {u"scn", Kind::kSceneChange}, {u"tra", Kind::kMovement}};

// The kind picks the class to register under the name. Movements give null because they are not
// effects; registerScriptFile handles them in its own branch.
std::shared_ptr<ScriptEffect> makeScriptEffect(EffectService& service, Kind kind, const std::u16string& name)
{
    switch (kind) {
    case Kind::kObject:
        return service.registerEffect<ScriptInput>(name);
    case Kind::kAnimation:
        return service.registerEffect<ScriptFilter>(name);
    case Kind::kCamera:
        return service.registerEffect<CameraScript>(name);
    case Kind::kSceneChange:
        return service.registerEffect<SceneChangeScript>(name);
    case Kind::kMovement:
        break;
    }
    return nullptr;
}

} // namespace

// Set this before registerScripts: script folder files are put to the callback as they are found,
// and an empty one skips them all. Installation files are not put to it.
void EffectService::setScriptTrust(ScriptTrust trust) { trustHook() = std::move(trust); }

// Installation scripts go first, then the files directly in the script folder, then those of its
// subfolders. The order matters for movements of equal name, as the first one registered keeps the
// name.
void EffectService::registerScripts()
{
    static constexpr const char16_t* kInstallation[] = {u"%AppInstall%/assets/script.obj2",
        u"%AppInstall%/assets/script.anm2", u"%AppInstall%/assets/script.cam2", u"%AppInstall%/assets/script.scn2",
        u"%AppInstall%/assets/script.tra2"};
    // Matched to kInstallation by index, so both arrays must keep the same order and length.
    static constexpr Kind kInstallationKinds[] = {Kind::kObject, Kind::kAnimation, Kind::kCamera,
        Kind::kSceneChange, Kind::kMovement};
    for (size_t i = 0; i < std::size(kInstallation); ++i) {
        const std::u16string path = System::FileName::expand(kInstallation[i]);
        if (System::File::isRegularFile(path))
            registerScriptFile(kInstallationKinds[i], path, nullptr, true, false, std::nullopt);
    }
    registerScriptFolder(nullptr);
    const std::u16string folder = System::FileName::expand(u"%Script%");
    if (folder.empty() || !System::File::isDirectory(folder))
        return;
    for (const System::File::FileEntry& sub : System::File::findDirectories(folder + u"/*")) {
        // Only the last path part is passed on, because registerScriptFolder builds the path again
        // from the script folder and this name.
        const std::u16string name = System::FileName::getFileName(sub.path);
        registerScriptFolder(&name);
    }
}

void EffectService::registerScriptFolder(const std::u16string* subFolder)
{
    std::u16string base = System::FileName::expand(u"%Script%");
    // A result equal to the variable itself means nothing was substituted, so there is no folder
    // to search.
    if (base.empty() || base == u"%Script%")
        return;
    base += u"/";
    if (subFolder)
        base += *subFolder + u"/";
    for (const Extension& extension : kExtensions) {
        const std::u16string ext = extension.name;
        for (const System::File::FileEntry& file : System::File::findFiles(base + u"*." + ext, &base)) {
            const std::u16string fileName = System::FileName::getFileName(file.path);
            // The dot must stand right before an extension of this length: "a.obj2" tested for
            // "obj" has 'o' at index 2 and is passed over, to be taken under "obj2" alone. A bare
            // ".obj" has no stem and is skipped too.
            if (fileName.size() <= ext.size() + 1 || fileName[fileName.size() - ext.size() - 1] != u'.')
                continue;
            const ScriptTrust& trust = trustHook();
            if (!trust) {
                // Never trusted by default: a script file could do anything a program can.
                System::Log::warnWide("Effect::EffectService::registerScriptFolder",
                    System::formatText("script file skipped, no trust list [%s]", System::WideToUtf8(file.path).c_str()));
                continue;
            }
            if (!trust(fileName, subFolder))
                continue;
            // Three-letter extensions are the legacy kinds. They pass the engine key "lua", where
            // the others pass none and so get the default engine unless the script names one.
            const bool legacy = ext.size() == 3;
            registerScriptFile(extension.kind, file.path, subFolder, false, legacy,
                legacy ? std::optional<std::string>("lua") : std::nullopt);
        }
    }
}

// Each script of the file goes one of two ways: on a refresh a known name only gets new text,
// otherwise the script is registered, its menu entry looked up, its label chosen and its header
// read. registerScriptFolder asks the trust callback before it comes here, since nothing below
// does.
void EffectService::registerScriptFile(ScriptKind kind, const std::u16string& path, const std::u16string* subFolder,
    bool installation, bool legacy, const std::optional<std::string>& engineKey)
{
    const std::vector<ScriptEntry> entries = ScriptFileParser::loadScriptFile(path, legacy, installation);
    const std::u16string folder = System::FileName::getDirectory(path);
    // The refresh walk's part for a script whose name is taken: a script of that name gets
    // the new text; another kind of that name is left alone, without the duplicate box at
    // every refresh. False when the name is free.
    auto refreshScript = [this, kind](const ScriptEntry& entry) {
        if (kind == Kind::kMovement) {
            if (movements.count(entry.name) == 0)
                return false;
            // A name that belongs to a movement of another class matches nothing here, yet the
            // result is still true, so the caller does not try to register it again. Only the text
            // changes; options read from the header earlier stay.
            for (const auto& owned : scriptMovements)
                if (auto* movement = dynamic_cast<ScriptMovement*>(owned.get()); movement && movement->name == entry.name)
                    movement->script.text = entry.text;
            return true;
        }
        EffectDefine* define = tryFindEffect(entry.name);
        if (!define)
            return false;
        if (auto script = std::dynamic_pointer_cast<ScriptEffect>(define->getRegisteredInstance()))
            script->reloadScript(entry);
        return true;
    };
    for (const ScriptEntry& entry : entries) {
        // The refresh walk gives registered scripts their new text. A script met for the
        // first time (a file added, or trusted only now) is registered as at start-up: the
        // user who trusted it expects to find it in the menus.
        if (initialised && refreshScript(entry))
            continue;
        Menu::MenuDefineBase* define = nullptr;
        std::shared_ptr<ScriptEffect> effect;
        ScriptMovement* movement = nullptr;
        if (kind == Kind::kMovement) {
            auto made = std::make_unique<ScriptMovement>(entry.name);
            // Must be tested before registering, since afterwards the name is present either way.
            // On a duplicate the new object is dropped with made.
            const bool duplicate = movements.count(entry.name) != 0;
            registerMovement(*made); // a duplicate name shows the error box and enters nothing
            if (duplicate)
                continue;
            movement = made.get();
            scriptMovements.push_back(std::move(made));
            auto it = movements.find(entry.name);
            if (it == movements.end())
                throw System::Exception::make("Effect::EffectService::registerScriptMovement", "not found script movement.");
            define = it->second.get();
        } else {
            effect = makeScriptEffect(*this, kind, entry.name);
            if (!effect)
                continue;
            define = tryFindEffect(entry.name);
            if (!define)
                throw System::Exception::make("Effect::EffectService::registerScriptEffect", "not found script effect.");
        }
        std::u16string labelText;
        std::u16string* label = nullptr;
        if (!define->hadSettings()) {
            // The starting label is the subfolder's name, or outside one the entry's present
            // label, and "--label" may replace it: a movement in "Wave" without the directive is
            // labelled "Wave". When the entry had settings, label stays null and the entry keeps
            // the label it has.
            labelText = subFolder ? *subFolder : define->getMenuLabel();
            label = &labelText;
        }
        if (effect) {
            effect->setScript(entry, folder, label, engineKey);
            effect->resource->trusted = true;
        } else {
            movement->script.text = entry.text;
            movement->script.folder = folder;
            movement->makeScriptParams(label, engineKey);
        }
        if (label)
            define->setMenuLabel(*label);
    }
}

} // namespace Effect
