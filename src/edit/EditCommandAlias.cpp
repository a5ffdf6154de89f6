// Loading and saving object and effect aliases.
#include <functional>

#include "edit/EditCommand.h"
#include "edit/CommandSupport.h"
#include "edit/EditService.h"
#include "edit/EffectManager.h"
#include "edit/FileCheck.h"
#include "edit/Group.h"
#include "edit/LayerObjectManager.h"
#include "effect/EffectBase.h"
#include "effect/EffectService.h"
#include "effect/SafeName.h"
#include "system/EventPost.h"
#include "system/ExceptionBox.h"
#include "system/File.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/Text.h"
#include "system/TranslateService.h"
#include "undo/UndoService.h"

namespace Edit {

using namespace CommandSupport;

namespace {

// Without a translation service the source text is itself the result, so titles still show in
// their original wording.
const char16_t* translate(int table, const char16_t* text)
{
    if (auto* t = Translate::TranslateService::get())
        return t->translate(table, text);
    return text;
}

// Both load commands end here on a standard exception, so a bad alias file gives the user a
// message and no exception reaches their caller.
void postLoadFailure()
{
    Event::postError(u"エイリアスの読み込みに失敗しました");
}

// Joins a prefix and an index with a dot: "Effect" and 0 give "Effect.0".
std::string indexed(std::string_view prefix, size_t k) { return std::string(prefix) + '.' + std::to_string(k); }

// Asks for a name until a file is written or the user gives up; then the alias menus are
// built again with the new entry under its label.
void saveAlias(const std::u16string& subject, const char16_t* extension,
    const std::function<void(System::IniFile::Save&)>& write)
{
    // The dialog is the sole source of the name and label, so without that hook nothing is
    // written.
    auto& hooks = service().hooks;
    if (!hooks.aliasDialog)
        return;
    const std::u16string title
        = std::u16string(translate(Translate::TranslateService::Dialog, u"エイリアスを作成")) + u" - " + subject;
    // Static, so the next dialog opens with what was last entered, whether an object or an effect
    // is being saved. The dialog changes both in place, and after a refused name or a declined
    // overwrite the user finds the typed text again.
    static std::u16string name;
    static std::u16string label;
    // Every alias lies in the alias folder itself; its label, kept with the menu settings,
    // files it in the menus.
    const std::u16string folder = Effect::AliasDefine::folderPath(u"");
    std::u16string path;
    for (;;) {
        if (!hooks.aliasDialog(title, name, label))
            return;
        // Must come before the path is built, because the name becomes a file name there. A bad
        // label is refused with the same message.
        if (!EditCommand::isValidAliasName(name) || !Effect::SafeName::isMenuFolder(label)) {
            System::showErrorBox(u"エイリアス名に使えない文字が含まれています");
            continue;
        }
        // The name "Fade" with the extension "effect" gives a path ending in "/Fade.effect". An
        // object alias may carry the same name, since only its extension differs.
        path = folder + u"/" + name + u"." + extension;
        if (!System::File::exists(path))
            break;
        // Nobody to ask: the existing alias is kept. The question box translates the text.
        if (!hooks.askOkCancel)
            return;
        if (hooks.askOkCancel(u"同名のエイリアスが存在しています\n上書きしますか？"))
            break;
    }
    try {
        System::File::createDirectory(folder);
        // The document is made in memory and written as the INI writer writes it, but a
        // preset the user made is logged at INFO, where the writer's own line is VERBOSE.
        System::IniFile::Save writer;
        // The callback fills the document before the target is opened. If it throws, an existing
        // alias of that name has not been touched yet.
        write(writer);
        System::Log::info("System::IniFile::Save::Save", "saveFile : %s",
            System::WideToUtf8(System::FileName::expand(path)).c_str());
        System::File file;
        file.open(path, System::File::kWrite);
        file.write(writer.text());
        file.commit();
    } catch (const std::exception&) {
        System::showErrorBox(u"エイリアスの保存に失敗しました");
    }
    if (auto* effects = Effect::EffectService::get()) {
        // The list is emptied once, so both kinds are registered again whichever one was saved.
        // The label follows at the end, tied to the path and not to the bare name.
        effects->clearAliases();
        effects->registerAlias(u"object", 100);
        effects->registerAlias(u"effect", 101);
        effects->setAliasLabel(path, label);
    }
}

// Writes one object under a single section. Frames and flags belong to the section opened just
// before them, so they come ahead of the effect sections, which take the same name as their base.
void writeObject(System::IniFile::Save& writer, const Object& object, std::string_view section, bool withFrames)
{
    writer.writeSection(section);
    if (withFrames)
        object.writeFrameList(writer);
    object.writeFlags(writer);
    object.writeEffectSections(writer, section);
}

// Alias paths come from drops and menus: only a regular file is read.
void readAliasDocument(const std::u16string& expanded, System::IniFile& document)
{
    // The exception lands in the catch of the calling load command and becomes the load failure
    // message there.
    if (!isRegularFile(expanded))
        throw std::runtime_error("not a file");
    document.loadFile(expanded);
}

} // namespace

bool EditCommand::isValidAliasName(std::u16string_view name) { return Effect::SafeName::isMenuName(name); }

void EditCommand::loadObjectAlias(const std::u16string& path, int32_t layer, int32_t frame)
{
    System::Log::info("Edit::EditCommand::loadObjectAlias", "load object [%s] layer=%d frame=%d", utf8(path).c_str(),
        layer, frame);
    try {
        const std::u16string expanded = System::FileName::expand(path);
        System::IniFile document;
        readAliasDocument(expanded, document);
        // The extension is tested first because an effect alias has no "Object" section either,
        // and would otherwise be taken for a list of several objects.
        const bool effectAlias = System::FileName::getExtension(expanded) == u"effect";
        if (!effectAlias && !document.hasSection("Object")) {
            ObjectList list(service());
            GroupIndexMap groups;
            // Counts up from "0" and stops at the first missing number: with sections 0, 1 and 3,
            // only 0 and 1 are read. One group map serves all of them, so group numbers mean the
            // same thing across the objects.
            for (size_t n = 0; document.hasSection(std::to_string(n)); ++n)
                LayerObjectManager::pushObjectAliasFileToObjectList(document, std::to_string(n), groups, list);
            // A negative target is raised to 0, so layer -1 becomes layer 0. An empty list pastes
            // nothing and shows no message.
            if (!list.empty())
                list.paste(std::max(0, layer), std::max(0, frame), true);
            return;
        }
        UpdateSection section;
        beginObjectEdit(section);
        auto& scene = *section.scene;
        // The last frame offered to the new object depends on the zoom: at 100 it is 8000 frames
        // past the start, at 400 it is 2000. The lower bound of 1 keeps a zoom of 0 from dividing
        // by zero.
        const int32_t end = frame + 800000 / std::max(1, int32_t(scene.displayZoom));
        ObjectRef object = effectAlias
            ? LayerObjectManager::loadObjectAliasFileEffect(scene, document, layer, frame, end)
            : LayerObjectManager::loadObjectAliasFile(scene, document, layer, frame, end, true);
        // Recorded after the load, unlike a change to an existing object, because there is nothing
        // to record until the object has been made.
        recordCreate(object);
        if (scene.focusObject != object) {
            scene.focusObject = object;
            section.focusChanged = true;
        }
    } catch (const std::exception&) {
        postLoadFailure();
    }
}

void EditCommand::loadEffectAlias(const ObjectRef& object, const std::u16string& path, const Undo::EffectRef& effect,
    bool replace)
{
    // The object is read at once for the log line, so callers must pass one that exists.
    System::Log::info("Edit::EditCommand::loadEffectAlias", "load effect [%s] layer=%d frame=%d", utf8(path).c_str(),
        object->layer, object->start);
    try {
        System::IniFile document;
        // Read before the edit begins, so an unreadable file is reported without starting a
        // transaction.
        readAliasDocument(System::FileName::expand(path), document);
        UpdateSection section;
        beginObjectSettingEdit(section, object);
        recordEffectList(object);
        // A failure part-way through the alias leaves the chain as it was: the user is told
        // that the alias did not load, so none of it may stay behind.
        const auto chain = object->effects;
        const bool layerRange = object->hasLayerRange;
        try {
            object->loadEffectAliasFile(document, effect.get());
        } catch (...) {
            object->effects = chain;
            object->hasLayerRange = layerRange;
            // Thrown on to the outer handler for the message. The update section is destroyed on
            // the way, so the edit has ended before the message is posted.
            throw;
        }
        // The old effect goes only after the load has succeeded, since it is handed to the load
        // and has to be in the chain until then.
        if (replace && effect)
            EffectManager::removeEffect(*object, effect.get());
        EffectManager::refreshOutputEffect(*object);
    } catch (const std::exception&) {
        postLoadFailure();
    }
}

void EditCommand::saveObjectAlias()
{
    const auto range = ObjectRange::get(*service().getCurrentScene());
    if (range.empty())
        return;
    saveAlias(translate(Translate::TranslateService::Dialog, u"オブジェクト"), u"object",
        [&](System::IniFile::Save& writer) {
            if (range.size() == 1) {
                writeObject(writer, *range.front(), "Object", true);
                return;
            }
            // Several objects get the sections "0", "1" and so on without a gap, because loading
            // stops at the first missing number. One map numbers the groups, so members of the
            // same group share a number.
            GroupIndexMap groups;
            for (size_t i = 0; i < range.size(); ++i) {
                const auto& object = *range[i];
                const std::string name = std::to_string(i);
                writer.writeSection(name);
                writer.writeValue("layer", std::string_view(std::to_string(object.layer)));
                object.writeFrameList(writer);
                object.writeFlags(writer);
                if (object.group)
                    writer.writeValue("group", std::string_view(std::to_string(groups.indexOf(object.group.get()))));
                object.writeEffectSections(writer, name);
            }
        });
}

// Saves the given object whatever the selection is, and leaves out its frame list, which
// saveObjectAlias does write.
void EditCommand::saveSingleObjectAlias(const ObjectRef& object)
{
    if (!object)
        return;
    saveAlias(translate(Translate::TranslateService::Dialog, u"全体"), u"object",
        [&](System::IniFile::Save& writer) { writeObject(writer, *object, "Object", false); });
}

void EditCommand::saveEffectAlias(const Undo::EffectRef& effect)
{
    if (!effect)
        return;
    saveAlias(effect->getDisplayName(), u"effect", [&](System::IniFile::Save& writer) {
        // The file holds one effect at index 0. Loading knows it by its extension, not by this
        // section.
        writer.writeSection(indexed("Effect", 0));
        effect->writeIniSection(writer);
    });
}

} // namespace Edit
