/*
 * Chooses the source of a mask and converts it to and from text, asking a shared figure list and a
 * process-wide scene directory for names. A chosen source is marked by figure or scene being 0 or
 * more, or else by path, so each setter resets the other fields along with its own. Scenes are
 * kept by id but saved by name, which means that a renamed scene is written under its present
 * name.
 */
#include "effect/EffectItemMaskSelect.h"

#include <stdexcept>

#include "effect/EffectItemCheck.h"
#include "effect/EffectItemComboFile.h"
#include "effect/EffectItemFile.h"
#include "system/Text.h"

namespace Effect {

namespace {
EffectItemMaskSelect::SceneDirectory& sceneDirectory()
{
    static EffectItemMaskSelect::SceneDirectory directory;
    return directory;
}
} // namespace

void EffectItemMaskSelect::setSceneDirectory(SceneDirectory directory)
{
    // The directory is replaced as a whole, and any of its functions may be empty; that is why the
    // code below tests each one before calling it.
    sceneDirectory() = std::move(directory);
}

EffectItemMaskSelect::EffectItemMaskSelect(ItemList* owner, std::u16string name, EffectItemCheck* lengthCheck)
    : EffectItem(owner, kItemMask, std::move(name)), figureList(&EffectItemFigureSelect::getFigureList()),
      lengthCheck(lengthCheck)
{
}

void EffectItemMaskSelect::copyFrom(const EffectItem& other)
{
    const auto& o = same<EffectItemMaskSelect>(other);
    figure = o.figure;
    scene = o.scene;
    path = o.path;
    unlisted = o.unlisted;
}

bool EffectItemMaskSelect::equals(const EffectItem& other) const
{
    const auto& o = same<EffectItemMaskSelect>(other);
    return figure == o.figure && scene == o.scene && path == o.path && unlisted == o.unlisted;
}

std::unique_ptr<EffectItem> EffectItemMaskSelect::clone() const
{
    auto copy = std::make_unique<EffectItemMaskSelect>(nullptr, name, lengthCheck);
    // The list and the length check are shared pointers to things owned elsewhere, so the copy
    // goes on reading the same check as its source.
    copy->figureList = figureList;
    copy->copyFrom(*this);
    copy->notify = notify;
    return copy;
}

std::string EffectItemMaskSelect::toString() const
{
    if (!unlisted.empty())
        return System::WideToUtf8(unlisted);
    if (figure >= 0)
        return figureList->containsValue(figure) ? System::WideToUtf8(figureList->nameOf(figure)) : std::string();
    if (scene >= 0) {
        const auto& directory = sceneDirectory();
        // A scene that is gone, or a directory without nameOf, gives no name, and the "no source"
        // mark is written in its place.
        const auto sceneName = directory.nameOf ? directory.nameOf(scene) : std::nullopt;
        return sceneName ? System::WideToUtf8(singleLine(*sceneName)) : System::WideToUtf8(kNoSource);
    }
    return path.empty() ? System::WideToUtf8(kNoSource) : System::WideToUtf8(singleLine(path));
}

void EffectItemMaskSelect::fromString(std::string_view text)
{
    const std::u16string wide = System::Utf8ToWide(text);
    if (wide.empty())
        throw std::invalid_argument("no mask named.");
    // The order decides between equal names: a figure wins over a scene, and a scene wins over a
    // file, so a scene called "a.b" is not taken for a path.
    if (figureList->contains(wide)) {
        figure = figureList->valueOf(wide);
        scene = -1;
        path.clear();
        unlisted.clear();
        return;
    }
    const auto& directory = sceneDirectory();
    if (directory.idOf)
        if (const auto id = directory.idOf(wide)) {
            selectScene(*id);
            return;
        }
    if (wide.find(u'.') != std::u16string::npos || wide.front() == u'*') {
        // A buffer name is not a file name, so it skips variable expansion. The bare "*" is also
        // stored here as path, with no figure or scene, and is written back as "*".
        path = wide.front() == u'*' ? singleLine(wide) : storedPath(wide);
        figure = -1;
        scene = -1;
        unlisted.clear();
        return;
    }
    // The other fields keep the previous source, which stays in effect while the unknown name is
    // what toString returns.
    unlisted = singleLine(wide);
}

void EffectItemMaskSelect::selectScene(int32_t id)
{
    // Cleared before the lookup, so both the found scene and the fallback figure replace a kept
    // name.
    unlisted.clear();
    const auto& directory = sceneDirectory();
    if (directory.nameOf && directory.nameOf(id)) {
        scene = id;
        figure = -1;
        path.clear();
        return;
    }
    figure = figureList->firstValue();
    scene = -1;
    path.clear();
}

const std::u16string* EffectItemMaskSelect::getFilePath() const
{
    return &path;
}

void EffectItemMaskSelect::setFilePath(const std::u16string& newPath)
{
    if (newPath.empty())
        return;
    path = storedPath(newPath);
    figure = -1;
    scene = -1;
    unlisted.clear();
}

double EffectItemMaskSelect::getSceneTime(double t, double objectSeconds) const
{
    if (scene < 0 || !lengthCheck || !lengthCheck->value)
        return t;
    const auto& directory = sceneDirectory();
    if (!directory.seconds || !directory.nameOf || !directory.nameOf(scene))
        return t;
    // Written as a negated comparison so that NaN is caught along with zero and negative lengths,
    // before the division below.
    if (!(objectSeconds > 0))
        return 0;
    // Scales object time to scene time: a 10 second scene in a 4 second object gives 10 * 1 / 4 =
    // 2.5 seconds at t = 1.
    return directory.seconds(scene) * t / objectSeconds;
}

} // namespace Effect
