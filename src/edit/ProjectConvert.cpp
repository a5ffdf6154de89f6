/*
 * Imports a scene from an older INI-style file whose objects are numbered sections and whose
 * effects are numbered subsections. loadSceneFromPlo checks the header and applies the scene
 * settings, then loads objects one after another through loadObjectPloFile, which in turn has
 * loadEffectPloFile fill in the effects. A bad header throws and ends the import, while a bad
 * object is withdrawn and the rest go on. The group map and the taken frames are shared across all
 * objects of one import.
 */
#include "edit/ProjectConvert.h"

#include <algorithm>
#include <array>

#include "edit/EffectManager.h"
#include "edit/FileCheck.h"
#include "edit/Group.h"
#include "edit/LayerObjectManager.h"
#include "edit/Scene.h"
#include "effect/LegacyTrackMode.h"
#include "system/EventPost.h"
#include "system/Exception.h"
#include "system/File.h"
#include "system/FileName.h"
#include "system/SettingService.h"
#include "system/Text.h"

namespace Edit {

namespace {

// These names stand for a whole kind of script, so they do not identify an effect by themselves.
constexpr std::array<std::u16string_view, 3> kScriptKinds{u"アニメーション効果", u"カスタムオブジェクト", u"カメラ効果"};

// The current name of an old effect section.
std::u16string legacyEffectName(const System::IniFile::SectionRef& section)
{
    std::u16string name = section.getValue("_name").toString();
    // Other names are used unchanged. For a script kind, a non-empty "name" wins; failing that,
    // "type" is the key into the settings section "OldScript." plus the kind, so type 2 looks up
    // key "2" there.
    if (std::find(kScriptKinds.begin(), kScriptKinds.end(), name) == kScriptKinds.end())
        return name;
    std::u16string script = section.findValue("name").toString(u"");
    if (!script.empty())
        return script;
    auto* settings = Setting::SettingService::get();
    if (!settings)
        throw System::Exception::make("Edit::Object::loadEffectPloFile", "ini file parameter undefined.");
    const std::string type = section.getValue("type").text;
    return settings->effectConf().getSection("OldScript." + System::WideToUtf8(name)).getValue(type).toString();
}

} // namespace

void Object::loadEffectPloFile(System::IniFile& document, std::string_view sectionName)
{
    const auto objectSection = document.getSection(sectionName);
    // A missing key means true, the same default ObjectUndoFlag has.
    camera = objectSection.findValue("camera").toInt(1) != 0;
    const bool overlay = objectSection.findValue("overlay").toInt(0) != 0;
    auto& access = Undo::effectAccess();
    size_t i = 0;
    for (;; ++i) {
        // Object "3" reads "3.0", "3.1" and so on, and stops at the first number missing.
        const auto section = document.getSection(std::string(sectionName) + '.' + std::to_string(i));
        if (!section.exists())
            break;
        auto define = access.findEffectByLegacyName(legacyEffectName(section));
        // A filter cannot lead an object unless the file marks it as an overlay or its media is
        // camera or light. Later effects are not restricted.
        if (i == 0 && !overlay && access.defineType(define) == Undo::kFilter
            && access.defineMedia(define) != Undo::kCameraLight)
            throw System::Exception::make("Edit::Object::loadEffectPloFile", "filter object not support");
        auto& effect = EffectManager::setEffectByDefine(*this, define);
        access.loadPloSectionParameter(*effect, section);
        // Called right after each effect's parameters, so a failure counts against this object and
        // the caller can withdraw it.
        Effect::LegacyImport::throwUnreadable();
        // Matches the effect to the object's sections, which the loaded parameters need not agree
        // with.
        EffectManager::setSectionCount(*effect, sectionCount());
    }
    if (i == 0)
        throw System::Exception::make("Edit::Object::loadEffectPloFile", "no effect defined.");
}

ObjectRef LayerObjectManager::loadObjectPloFile(Scene& scene, System::IniFile& document, std::string_view name,
    GroupIndexMap& groups, TakenFrames& taken)
{
    static constexpr const char* kPlace = "Edit::LayerObjectManager::loadObjectPloFile";
    const auto section = document.getSection(name);
    // The file counts from 1 and the scene from 0: layer 1, start 1, end 100 becomes layer 0,
    // frames 0 to 99. Subtracting in 64 bits keeps the smallest int from overflowing.
    const int64_t layer = int64_t(section.getValue("layer").toInt()) - 1;
    const int64_t start = int64_t(section.getValue("start").toInt()) - 1;
    const int64_t end = int64_t(section.getValue("end").toInt()) - 1;
    if (end < start || layer < 0 || start < 0)
        throw System::Exception::make(kPlace, "invalid frame number list.");
    // Objects of a layer never overlap, and every lookup by frame relies on it: a file that
    // says otherwise loses the later object, not the order of the layer.
    taken.check(scene, int32_t(layer), int32_t(start), int32_t(end), name, kPlace);
    ObjectRef object = scene.createObject(int32_t(layer), int32_t(start), int32_t(end));
    try {
        // Group 0 means no group. Other numbers are only meaningful within this file, so the map
        // turns equal numbers into one shared group.
        if (const int group = section.findValue("group").toInt(0); group != 0)
            Group::joinGroup(*object, groups.groupOf(group));
        object->loadEffectPloFile(document, name);
    } catch (...) {
        // The object is already in the layer and perhaps in a group. Both ties are undone before
        // rethrowing, so that no half-loaded object remains.
        scene.getLayerEntry(int32_t(layer)).removeObject(object.get());
        object->layer = -1;
        Group::removeObject(*object);
        throw;
    }
    // Claimed only after a full load, so a failed object leaves its frames free for later ones.
    taken.take(scene, *object);
    return object;
}

bool ProjectConvert::loadSceneFromPlo(Scene& scene, const std::u16string& path)
{
    const std::u16string expanded = System::FileName::expand(path);
    if (!isRegularFile(expanded))
        throw System::Exception::make("Edit::ProjectConvert::loadSceneFromPlo", "plenar section not found");
    System::IniFile document;
    document.loadFile(expanded, false, true);
    const auto header = document.getSection("plenar");
    if (!header.exists())
        throw System::Exception::make("Edit::ProjectConvert::loadSceneFromPlo", "plenar section not found");
    std::u16string name = System::FileName::getFileName(expanded);
    // Drops the last extension only: "a.b.plo" names the scene "a.b", while ".plo" leaves nothing
    // and falls back to the default name.
    if (const auto dot = name.rfind(u'.'); dot != std::u16string::npos)
        name.resize(dot);
    scene.setName(name.empty() ? Scene::getDefaultName(scene.id) : name);
    const int32_t width = header.getValue("width").toInt();
    const int32_t height = header.getValue("height").toInt();
    const int32_t rate = header.getValue("rate").toInt();
    const int32_t scale = header.getValue("scale").toInt();
    const int32_t audioRate = header.findValue("audio_rate").toInt(48000);
    // The values are tested together before any of them is stored in the scene.
    if (!Scene::isValidVideo(width, height, rate, scale) || !Scene::isValidAudioRate(audioRate))
        throw System::Exception::makeFormat("Edit::ProjectConvert::loadSceneFromPlo", "invalid scene setting.",
            "%s width=%d height=%d rate=%d scale=%d audio_rate=%d", System::WideToUtf8(expanded).c_str(), width,
            height, rate, scale, audioRate);
    scene.width = width;
    scene.height = height;
    scene.videoRate = rate;
    scene.videoScale = scale;
    scene.audioRate = audioRate;

    // Stays in scope until the function returns, so it spans the loading of every object.
    const Effect::LegacyImport import;
    GroupIndexMap groups;
    LayerObjectManager::TakenFrames taken;
    ObjectRef previous;
    bool failed = false;
    for (size_t n = 0;; ++n) {
        const std::string section = std::to_string(n);
        if (!document.hasSection(section))
            break;
        try {
            ObjectRef object = LayerObjectManager::loadObjectPloFile(scene, document, section, groups, taken);
            const bool chained = document.getSection(section).findValue("chain").toInt(0) != 0;
            // A chain on the first object has nothing to continue: it stands alone.
            if (chained && previous && object->appendChained(*previous)) {
                // Its frames now belong to the object it continues.
                taken.release(scene, *object);
                // The object's own claim is released first; otherwise the lengthened previous
                // object would overlap it.
                taken.take(scene, *previous);
                scene.unplaceObject(*object);
                Group::removeObject(*object);
                // Skipping the assignment keeps previous on the head of the chain: if 5 and 6 are
                // both chained after 4, both are appended to 4.
                continue;
            }
            previous = object;
        } catch (const std::exception&) {
            // Only remembered, so that one bad section does not stop the loop and the user gets a
            // single message at the end.
            failed = true;
        }
    }
    // Runs even after failures, since the objects that did load still have to take effect.
    scene.rebuild();
    if (failed)
        Event::postError(u"一部のオブジェクトの読み込みに失敗しました");
    return !failed;
}

std::string ProjectConvert::convertTrackMode(std::string_view text) { return Effect::convertLegacyTrackMode(text); }

} // namespace Edit
