/*
 * Manages the scenes of a project by id and repairs file paths after the project moves. The scenes
 * sit in an unordered map, so whatever needs a stable order goes through getScenes, which sorts by
 * display order. Scene 0 and the displayed scene are protected from deletion.
 * updateEffectItemFilePath compares the stored path with the new one, so it has to run before path
 * is overwritten.
 */
#include "edit/Project.h"

#include <algorithm>
#include <climits>

#include "system/File.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/Text.h"

namespace Edit {

// An unknown id gives null, which getOrCreateScene relies on.
SceneRef Project::getScene(int32_t id) const
{
    auto it = scenes.find(id);
    return it == scenes.end() ? nullptr : it->second;
}

SceneRef Project::getOrCreateScene(int32_t id)
{
    if (auto scene = getScene(id))
        return scene;
    // One above the largest order, negative ones from a file included; an order at the top of
    // the range (hand-edited) stays there, and the id then decides (getScenes).
    int64_t order = 0;
    // An empty project starts at order 0. Orders 0 and 3 give 4, and a lone -5 gives -4, which is
    // why the search starts at INT32_MIN and not at 0.
    if (!scenes.empty()) {
        order = INT32_MIN;
        for (const auto& [sceneId, scene] : scenes)
            order = std::max<int64_t>(order, scene->displayOrder);
        order = std::min<int64_t>(order + 1, INT32_MAX);
    }
    auto scene = std::make_shared<Scene>(id, int32_t(order));
    scenes.emplace(id, scene);
    return scene;
}

int32_t Project::getFreeSceneId() const
{
    // Starts at 1 because 0 is the protected scene. Gaps are reused: with 0, 1 and 3 present the
    // result is 2.
    int32_t id = 1;
    while (scenes.count(id))
        ++id;
    return id;
}

std::vector<SceneRef> Project::getScenes() const
{
    std::vector<SceneRef> list;
    list.reserve(scenes.size());
    for (const auto& [id, scene] : scenes)
        list.push_back(scene);
    // Ties (equal orders from hand-edited files) fall back to the id so files come out the same.
    std::sort(list.begin(), list.end(), [](const SceneRef& a, const SceneRef& b) {
        return a->displayOrder != b->displayOrder ? a->displayOrder < b->displayOrder : a->id < b->id;
    });
    return list;
}

// A protected or unknown id is ignored without an error.
void Project::deleteScene(int32_t id)
{
    if (id == 0 || id == displayScene)
        return;
    auto it = scenes.find(id);
    if (it == scenes.end())
        return;
    // Other holders of the SceneRef can keep the scene alive after the erase, so its layers are
    // emptied explicitly.
    it->second->clearLayers();
    scenes.erase(it);
}

void Project::clear()
{
    for (auto& [id, scene] : scenes)
        scene->clearLayers();
    pluginSettings.clear();
    scenes.clear();
    displayScene = 0;
    path.clear();
}

namespace {

// The folder part of a path with a trailing separator, variables expanded.
std::u16string folderOf(const std::u16string& path)
{
    auto folder = System::FileName::getDirectory(System::FileName::expand(path));
    // The closing separator makes a prefix match stop at a folder boundary: "/a/proj/" does not
    // match "/a/proj2/x.png". An empty folder stays empty, so the caller can recognise a project
    // without one.
    if (!folder.empty() && folder.back() != u'/')
        folder += u'/';
    return folder;
}

// Folds A to Z only and never changes the length, so a matched prefix can be cut off by its own
// size.
char16_t lowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

bool startsWithIgnoringCase(std::u16string_view text, std::u16string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (lowerAscii(text[i]) != lowerAscii(prefix[i]))
            return false;
    return true;
}

} // namespace

void Project::updateEffectItemFilePath(const std::u16string& newPath, const std::function<bool(const char16_t*)>& ask)
{
    const std::u16string oldFolder = folderOf(path);
    const std::u16string newFolder = folderOf(newPath);
    if (oldFolder.empty())
        return;
    auto& access = Undo::effectAccess();
    if (!access.getFilePaths)
        return;
    bool asked = false;
    for (const auto& scene : getScenes()) {
        for (int32_t i = 0; i <= scene->lastLayer; ++i) {
            for (const auto& object : scene->getLayerEntry(i).objects) {
                for (const auto& effect : object->effects) {
                    for (const auto& [item, file] : access.getFilePaths(*effect)) {
                        // Files outside the old folder and files that still exist keep their
                        // paths. With old "/p/a/" and new "/p/b/", a missing "/p/A/img/x.png"
                        // becomes "/p/b/img/x.png".
                        if (!startsWithIgnoringCase(file, oldFolder) || System::File::exists(System::FileName::expand(file)))
                            continue;
                        // Asked at the first missing file and at most once. Nothing has been
                        // changed by then, so returning on a refusal leaves every path as it was.
                        if (!asked) {
                            if (!ask(u"プロジェクトファイルのパスが変更されています。\n\n"
                                     u"以前のプロジェクトパスの配下の指定ファイルが存在しない場合は\n"
                                     u"現在のプロジェクトパスの配下に変更しますか？"))
                                return;
                            asked = true;
                        }
                        // Only the leading folder is re-rooted: the same text deeper in the
                        // path is a different folder.
                        const std::u16string updated = newFolder + file.substr(oldFolder.size());
                        System::Log::info("Edit::Project::updateEffectItemFilePath", "update file path [%s] -> [%s]",
                            System::WideToUtf8(file).c_str(), System::WideToUtf8(updated).c_str());
                        access.setFilePath(*effect, item, updated);
                    }
                }
            }
        }
    }
}

} // namespace Edit
