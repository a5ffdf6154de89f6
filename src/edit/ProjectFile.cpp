// The tvp2 project file: the project section, one section per scene, the layers that
// differ from the defaults, one section per object followed by its effect sections, and
// the settings plugins keep in the project.
#include <cerrno>
#include <string>

#include "edit/Group.h"
#include "edit/LayerObjectManager.h"
#include "edit/Project.h"
#include "system/EventPost.h"
#include "system/Exception.h"
#include "system/File.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/NumberText.h"
#include "system/SettingService.h"
#include "system/Text.h"

namespace Edit {

namespace {

constexpr int32_t kHostVersion = 2001900;

void writeInt(System::IniFile::Save& writer, std::string_view key, int64_t value)
{
    writer.writeValue(key, std::string_view(std::to_string(value)));
}

void writeFloat(System::IniFile::Save& writer, std::string_view key, double value)
{
    writer.writeValue(key, std::string_view(System::NumberText::formatFixed(value)));
}

std::string numbered(const char* word, size_t n)
{
    return std::string(word) + '.' + std::to_string(n);
}

// What a load may build beyond what its sections hold. A layer or a scene costs memory
// (about 200 bytes a layer) that the few bytes naming it do not carry ("layer=900" asks
// for 900 layers), so the first kFreeLayers layers of a load, a whole timeline's worth,
// come with any file and each one after that needs kBytesPerLayer bytes of the file's
// text; a new scene counts as kSceneLayers layers. Loading therefore never needs more than
// a fixed amount (under a megabyte) plus a few times the file's size, and a file that asks
// for more fails that object or scene like any bad number. The free layers cover four
// scenes that each reach the timeline's last layer, so a project the program wrote is
// refused only when five or more scenes each hold a few objects on their deepest layers.
class LoadBudget {
public:
    static constexpr size_t kFreeLayers = 4 * 1024;
    static constexpr size_t kBytesPerLayer = 64;
    static constexpr size_t kSceneLayers = 4;

    explicit LoadBudget(size_t textBytes) : left(kFreeLayers + textBytes / kBytesPerLayer) {}

    SceneRef scene(Project& project, int32_t id, const System::IniFile::SectionRef& section, std::string_view key)
    {
        if (auto scene = project.getScene(id))
            return scene;
        take(kSceneLayers + 1, "invalid scene number.", section, key);
        return project.getOrCreateScene(id);
    }

    // Before a layer index is used: the layers up to it that the scene does not have yet.
    void layer(const Scene& scene, int32_t index, const System::IniFile::SectionRef& section)
    {
        if (index >= 0 && size_t(index) >= scene.layers.size())
            take(size_t(index) + 1 - scene.layers.size(), "invalid layer index.", section, "layer");
    }

private:
    void take(size_t layers, const char* message, const System::IniFile::SectionRef& section, std::string_view key)
    {
        if (layers > left)
            throw System::Exception::makeFormat("Edit::Project::load", message, "%s",
                System::WideToUtf8(section.getErrorContext(key)).c_str());
        left -= layers;
    }

    size_t left;
};

// Projects run to megabytes; a file far beyond that is no project of this program, and its
// document would take several times its size in memory.
constexpr uint64_t kMaxProjectBytes = uint64_t(256) << 20;

} // namespace

// --- Layer ---

void Layer::save(System::IniFile::Save& writer, int32_t sceneId, int32_t layerIndex) const
{
    writeInt(writer, "layer", layerIndex);
    if (sceneId != 0)
        writeInt(writer, "scene", sceneId);
    if (!name.empty())
        writer.writeValue("name", std::u16string_view(name));
    if (lock)
        writeInt(writer, "lock", 1);
    if (hide)
        writeInt(writer, "hide", 1);
    if (x != 0)
        writeInt(writer, "x", x);
    if (y != 0)
        writeInt(writer, "y", y);
    if (volume != 100.0f)
        writeFloat(writer, "volume", volume);
    if (balance != 0.0f)
        writeFloat(writer, "balance", balance);
}

void Layer::setName(std::u16string text)
{
    if (System::IniFile::hasLineBreak(text))
        System::IniFile::cleanLineBreaks(text, "Edit::Layer::setName", "(layer " + std::to_string(index) + ")");
    name = std::move(text);
}

void Layer::load(const System::IniFile::SectionRef& section)
{
    setName(section.findValue("name").toString(u""));
    lock = section.findValue("lock").toInt(0) != 0;
    hide = section.findValue("hide").toInt(0) != 0;
    x = section.findValue("x").toInt(0);
    y = section.findValue("y").toInt(0);
    volume = section.findValue("volume").toFloat(100.0f);
    balance = section.findValue("balance").toFloat(0.0f);
}

// --- Scene ---

std::u16string Scene::formatDisplayCamera(const Camera& camera)
{
    if (camera[0] == 0 && camera[1] == 0 && camera[2] == -1024 && camera[4] == 0 && camera[5] == 0 && camera[6] == 0)
        return {};
    std::string text;
    for (size_t i : {0, 1, 2, 4, 5, 6}) {
        if (!text.empty())
            text += ',';
        text += System::NumberText::formatFixed(camera[i]);
    }
    return System::Utf8ToWide(text);
}

void Scene::parseDisplayCamera(Camera& camera, std::u16string_view text)
{
    const auto pieces = System::splitTextWide(text, u',');
    if (pieces.size() != 6)
        return;
    static constexpr size_t kSlots[6] = {0, 1, 2, 4, 5, 6};
    for (size_t i = 0; i < 6; ++i) {
        float value = 0;
        if (!System::NumberText::parseFloat(System::WideToUtf8(pieces[i]), value))
            return;
        camera[kSlots[i]] = value;
    }
}

void Scene::save(System::IniFile::Save& writer, int32_t sceneId) const
{
    writeInt(writer, "scene", sceneId);
    if (!name.empty())
        writer.writeValue("name", std::u16string_view(name));
    writeInt(writer, "video.width", width);
    writeInt(writer, "video.height", height);
    writeInt(writer, "video.rate", videoRate);
    writeInt(writer, "video.scale", videoScale);
    writeInt(writer, "audio.rate", audioRate);
    writeInt(writer, "cursor.frame", cursorFrame);
    writeInt(writer, "display.frame", displayFrame);
    writeInt(writer, "display.layer", displayLayer);
    writeInt(writer, "display.zoom", int32_t(displayZoom));
    writeInt(writer, "display.order", displayOrder);
    writer.writeValue("display.camera", std::u16string_view(formatDisplayCamera(displayCamera)));
    writer.writeValue("display.grid.x", std::string_view(IntList::toText(gridX)));
    writer.writeValue("display.grid.y", std::string_view(IntList::toText(gridY)));
    writeInt(writer, "display.grid.width", gridWidth);
    writeInt(writer, "display.grid.height", gridHeight);
    writeFloat(writer, "display.grid.step", gridStep);
    writeFloat(writer, "display.grid.range", gridRange);
    writeFloat(writer, "display.tempo.bpm", tempoBpm);
    writeInt(writer, "display.tempo.beat", tempoBeat);
    writeFloat(writer, "display.tempo.offset", tempoOffset);
}

void Scene::load(const System::IniFile::SectionRef& section)
{
    setName(section.findValue("name").toString(getDefaultName(id)));
    width = section.getValue("video.width").toInt();
    height = section.getValue("video.height").toInt();
    videoRate = section.getValue("video.rate").toInt();
    videoScale = section.getValue("video.scale").toInt();
    if (!isValidVideo(width, height, videoRate, videoScale))
        throw System::Exception::makeFormat("Edit::Scene::load", "invalid scene setting.",
            "%s width=%d height=%d rate=%d scale=%d", System::WideToUtf8(section.getErrorContext("video.rate")).c_str(),
            width, height, videoRate, videoScale);
    audioRate = section.findValue("audio.rate").toInt(48000);
    if (!isValidAudioRate(audioRate))
        throw System::Exception::makeFormat("Edit::Scene::load", "invalid scene setting.", "%s value=%d",
            System::WideToUtf8(section.getErrorContext("audio.rate")).c_str(), audioRate);
    cursorFrame = section.findValue("cursor.frame").toInt(0);
    displayFrame = section.findValue("display.frame").toInt(0);
    displayLayer = section.findValue("display.layer").toInt(0);
    displayZoom = section.findValue("display.zoom").toInt(displayZoom);
    displayOrder = section.findValue("display.order").toInt(id);
    if (const auto& camera = section.findValue("display.camera"); !camera.text.empty())
        parseDisplayCamera(displayCamera, camera.toString());
    auto* settings = Setting::SettingService::get();
    const std::u16string gridXDefault = settings ? settings->edit().gridX : System::Utf8ToWide(IntList::toText(gridX));
    const std::u16string gridYDefault = settings ? settings->edit().gridY : System::Utf8ToWide(IntList::toText(gridY));
    gridX = IntList::fromText(section.findValue("display.grid.x").toString(gridXDefault));
    gridY = IntList::fromText(section.findValue("display.grid.y").toString(gridYDefault));
    gridWidth = section.findValue("display.grid.width").toInt(settings ? settings->edit().gridWidth : gridWidth);
    gridHeight = section.findValue("display.grid.height").toInt(settings ? settings->edit().gridHeight : gridHeight);
    gridStep = section.findValue("display.grid.step").toFloat(settings ? settings->edit().gridStep : gridStep);
    gridRange = section.findValue("display.grid.range").toFloat(settings ? settings->edit().gridRange : gridRange);
    tempoBpm = section.findValue("display.tempo.bpm").toFloat(settings ? settings->edit().tempoBeatPerMinute : tempoBpm);
    tempoBeat = section.findValue("display.tempo.beat").toInt(settings ? settings->edit().tempoBeatTime : tempoBeat);
    tempoOffset = section.findValue("display.tempo.offset").toFloat(settings ? settings->edit().tempoOffsetTime : tempoOffset);
}

// --- Project ---

void Project::save(const std::u16string& filePath) const
{
    System::IniFile::Save writer(filePath);
    writer.writeSection("project");
    writeInt(writer, "version", kHostVersion);
    writer.writeValue("file", std::u16string_view(path));
    writeInt(writer, "display.scene", displayScene);

    GroupIndexMap groups;
    size_t sceneNumber = 0;
    size_t layerNumber = 0;
    size_t objectNumber = 0;
    for (const auto& scene : getScenes()) {
        writer.writeSection(numbered("scene", sceneNumber++));
        scene->save(writer, scene->id);
        for (int32_t i = 0; i <= scene->lastLayer; ++i) {
            auto& entry = scene->getLayerEntry(i);
            if (!entry.layer->isDefault()) {
                writer.writeSection(numbered("layer", layerNumber++));
                entry.layer->save(writer, scene->id, i);
            }
            for (const auto& object : entry.objects) {
                if (object->layer != i)
                    continue;
                Object::save(writer, scene->id, std::to_string(objectNumber++), *object, groups,
                    scene->focusObject.get());
            }
        }
    }

    size_t pluginNumber = 0;
    for (const auto& [plugin, values] : pluginSettings) {
        if (values.empty())
            continue;
        writer.writeSection(numbered("plugin", pluginNumber++));
        writer.writeValue("plugin.name", std::string_view(plugin));
        for (const auto& [key, value] : values)
            if (key != "plugin.name")
                writer.writeValue(key, std::string_view(value));
    }
    writer.finish();
}

bool Project::load(const std::u16string& filePath)
{
    const std::string shown = System::WideToUtf8(System::FileName::expand(filePath));
    System::IniFile document;
    if (!document.loadFile(filePath, false, false, kMaxProjectBytes)) {
        const int error = errno;
        if (error == EFBIG)
            throw System::Exception::makeFormat("Edit::Project::load", "project file too large.",
                "%s (at most %llu bytes)", shown.c_str(), static_cast<unsigned long long>(kMaxProjectBytes));
        throw System::Exception::makeFormat("Edit::Project::load", "project file not read.", "%s: %s",
            shown.c_str(), System::File::readErrorText(error).c_str());
    }
    // The program writes both sections into every project, an empty one included. A file
    // with neither (a picture or a movie given the extension, an empty or binary file) is
    // no project: read as one it would be an empty project that the next save writes over it.
    if (!document.hasSection("project") && !document.hasSection("scene.0"))
        throw System::Exception::makeFormat("Edit::Project::load", "not a project file.", "%s", shown.c_str());
    const bool loaded = load(document);
    if (document.unfinishedLine() != 0) {
        // Every line the program writes ends with a line break: a last line without one was
        // cut short, and whatever followed it in the file is lost.
        const std::string where = shown + " line " + std::to_string(document.unfinishedLine()) + " in ["
            + document.unfinishedSection() + "]";
        System::Log::warn("Edit::Project::load", "project file cut short: %s; what followed is missing",
            where.c_str());
        Event::postError(u"プロジェクトファイルが途中で切れています。以降の内容は失われています\n"
            + System::Utf8ToWide(where));
    }
    return loaded;
}

bool Project::load(System::IniFile& document)
{
    const auto project = document.getSection("project");
    path = System::FileName::expand(project.findValue("file").toString(u""));
    displayScene = project.findValue("display.scene").toInt(0);

    LoadBudget budget(document.textSize());
    for (size_t n = 0;; ++n) {
        const auto section = document.getSection(numbered("scene", n));
        if (!section.exists())
            break;
        budget.scene(*this, section.getValue("scene").toInt(), section, "scene")->load(section);
    }
    for (size_t k = 0;; ++k) {
        const auto section = document.getSection(numbered("layer", k));
        if (!section.exists())
            break;
        auto scene = budget.scene(*this, section.findValue("scene").toInt(0), section, "scene");
        const int32_t index = section.getValue("layer").toInt();
        if (index < 0)
            throw System::Exception::makeFormat("Edit::Project::load", "invalid layer index.", "%s",
                System::WideToUtf8(section.getErrorContext("layer")).c_str());
        budget.layer(*scene, index, section);
        scene->ensureLayer(index);
        scene->getLayerEntry(index).layer->load(section);
    }

    bool failed = false;
    GroupIndexMap groups;
    LayerObjectManager::TakenFrames taken;
    for (size_t n = 0;; ++n) {
        const std::string name = std::to_string(n);
        const auto section = document.getSection(name);
        if (!section.exists())
            break;
        try {
            auto scene = budget.scene(*this, section.findValue("scene").toInt(0), section, "scene");
            budget.layer(*scene, section.getValue("layer").toInt(), section);
            auto object = LayerObjectManager::loadObjectIniFile(*scene, document, name, groups, taken);
            if (section.findValue("focus").toInt(0) != 0)
                scene->focusObject = object;
        } catch (const std::exception&) {
            // The exception builders logged the reason; the rest of the file still loads.
            failed = true;
        }
    }

    for (size_t p = 0;; ++p) {
        const auto section = document.getSection(numbered("plugin", p));
        if (!section.exists())
            break;
        const std::string& plugin = section.findValue("plugin.name").text;
        if (plugin.empty())
            continue;
        auto& values = pluginSettings[plugin];
        for (const auto& [key, value] : section.keyMap())
            if (key != "plugin.name")
                values[key] = value.text;
    }

    for (auto& [id, scene] : scenes)
        scene->rebuild();
    if (failed)
        Event::postError(u"一部のオブジェクトの読み込みに失敗しました");
    return !failed;
}

} // namespace Edit
