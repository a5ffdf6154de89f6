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

namespace {

std::u16string stemOf(const std::u16string& path)
{
    std::u16string name = System::FileName::getFileName(path);
    const size_t dot = name.rfind(u'.');
    return dot == std::u16string::npos ? name : name.substr(0, dot);
}

std::u16string joinFolder(const std::u16string& folder, std::u16string_view name)
{
    std::u16string path = folder;
    if (!path.empty() && path.back() != u'/' && path.back() != u'\\')
        path += u'/';
    path += name;
    return path;
}

} // namespace

MovementParamsManager::MovementParamsManager(std::u16string installFolder, std::u16string userFolder)
    : installFolder(std::move(installFolder)), userFolder(std::move(userFolder))
{
}

void MovementParamsManager::loadMovementParams()
{
    presets.clear();
    registerMovementParams(joinFolder(installFolder, u"preset.params"), true);
    const std::u16string pattern = System::FileName::expand(joinFolder(userFolder, u"*.params"));
    for (const auto& file : System::File::findFiles(pattern))
        registerMovementParams(file.path, false);
}

void MovementParamsManager::registerMovementParams(const std::u16string& rawPath, bool installation)
{
    const std::u16string path = System::FileName::expand(rawPath);
    const std::u16string stem = stemOf(path);
    try {
        const auto entries = MovementParamsDefine::readEntries(path);
        for (const auto& [key, value] : entries) {
            std::u16string name = stem;
            if (entries.size() >= 2) {
                name = System::Utf8ToWide(key);
                if (!installation)
                    name += u"@" + stem;
            }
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
        System::showErrorBox(System::formatText("Failed to register movement params. [%s]\n\n%s",
            System::WideToUtf8(path).c_str(), e.what()));
    }
}

std::vector<MovementParamsDefine*> MovementParamsManager::getParamsList() const
{
    std::vector<MovementParamsDefine*> list;
    for (const auto& [name, preset] : presets)
        list.push_back(preset.get());
    std::sort(list.begin(), list.end(),
        [](const MovementParamsDefine* a, const MovementParamsDefine* b) { return a->getOrder() < b->getOrder(); });
    return list;
}

std::vector<const std::u16string*> MovementParamsManager::getParamsLabels() const
{
    std::vector<const std::u16string*> labels;
    for (const MovementParamsDefine* preset : getParamsList()) {
        const std::u16string& label = preset->getMenuLabel();
        if (label.empty())
            continue;
        if (std::none_of(labels.begin(), labels.end(), [&](const std::u16string* l) { return *l == label; }))
            labels.push_back(&label);
    }
    return labels;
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
