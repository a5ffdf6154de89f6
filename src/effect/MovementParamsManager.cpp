/*
 * Fills a table of easing presets from files and answers lookups by name or as a sorted list.
 * Loading clears the table, registers the installation's file, then each user file found; an
 * entry's name comes from its key, its file or both. The table owns the presets, so pointers
 * handed out by find and getParamsList end with the next load.
 */
#include "effect/MovementParamsManager.h"

#include <algorithm>
#include <exception>

#include "effect/SafeName.h"
#include "system/ExceptionBox.h"
#include "system/File.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/Text.h"

namespace Effect {


MovementParamsManager::MovementParamsManager(std::u16string installFolder, std::u16string userFolder)
    : installFolder(std::move(installFolder)), userFolder(std::move(userFolder))
{
}

void MovementParamsManager::loadMovementParams()
{
    presets.clear();
    // Registered first, so on equal names the installation's preset stays and the user's is
    // refused.
    registerMovementParams(SafeName::inFolder(installFolder, u"preset.params"), true);
    const std::u16string folder = System::FileName::expand(userFolder);
    for (const auto& file : System::File::findFiles(SafeName::inFolder(folder, u"*.params"), &folder))
        registerMovementParams(file.path, false);
}

void MovementParamsManager::registerMovementParams(const std::u16string& rawPath, bool installation)
{
    const std::u16string path = System::FileName::expand(rawPath);
    const std::u16string stem = System::FileName::getBaseName(path);
    try {
        const auto entries = MovementParamsDefine::readEntries(path);
        for (const auto& [key, value] : entries) {
            std::u16string name = stem;
            // A file with a single entry names the preset after itself and ignores the key. With
            // several entries, keys "in" and "out" in a user file with stem "ease" become
            // "in@ease" and "out@ease"; the installation's keeps plain "in" and "out".
            if (entries.size() >= 2) {
                name = System::Utf8ToWide(key);
                if (!installation)
                    name += u"@" + stem;
            }
            // Taken before parsing and the duplicate check, so a refused entry leaves a gap in the
            // numbers but the order holds. Reloading does not reset the counter.
            const int32_t order = counter++;
            std::vector<double> curve = MovementParamsDefine::parseCurve(value);
            if (presets.count(name)) {
                System::showErrorBox(System::formatText("Failed to register movement params. [%s]\n\n%s",
                    System::WideToUtf8(name).c_str(), "Duplicate params with the same key exist."));
                continue;
            }
            presets.emplace(name, std::make_unique<MovementParamsDefine>(name, std::move(curve), order));
            System::Log::infoWide("Effect::MovementParamsManager::registerMovementParams",
                System::formatText("register movement params [%s]", System::WideToUtf8(name).c_str()));
        }
    } catch (const std::exception& e) {
        // The try block surrounds the loop, so a bad number abandons the remaining entries of this
        // file; those registered before it stay.
        System::showErrorBox(System::formatText("Failed to register movement params. [%s]\n\n%s",
            System::WideToUtf8(path).c_str(), e.what()));
    }
}

std::vector<MovementParamsDefine*> MovementParamsManager::getParamsList() const
{
    std::vector<MovementParamsDefine*> list;
    for (const auto& [name, preset] : presets)
        list.push_back(preset.get());
    // The hash map iterates in no dependable order, so registration order has to be restored here.
    Menu::sortByOrder(list);
    return list;
}

std::vector<const std::u16string*> MovementParamsManager::getParamsLabels() const
{
    return Menu::distinctLabels(getParamsList());
}

const MovementParamsDefine* MovementParamsManager::find(const std::u16string& name) const
{
    const auto it = presets.find(name);
    return it == presets.end() ? nullptr : it->second.get();
}

std::u16string MovementParamsManager::userFilePath(std::u16string_view name) const
{
    return SafeName::filePath(userFolder, name, u"params");
}

} // namespace Effect
