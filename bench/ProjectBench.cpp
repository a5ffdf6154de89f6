// Load and save of a project with 10,000 objects, and one edit transaction on it (move an
// object, undo, redo). Prints the times; aims: under 200 ms per load or save, under 1 ms
// per transaction.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "edit/EditService.h"
#include "effect/EffectService.h"
#include "effect/filter/FilterCatalogue.h"
#include "effect/object/ObjectCatalogue.h"
#include "system/Config.h"
#include "system/EventService.h"
#include "system/FileName.h"
#include "system/SettingService.h"
#include "system/Text.h"
#include "undo/UndoService.h"

namespace {

template <class F>
double millis(F&& body, int repeat = 1)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repeat; ++i)
        body();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / repeat;
}

} // namespace

int main()
{
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "tarvok2-bench-XXXXXX").string();
    const fs::path root = ::mkdtemp(pattern.data());
    System::FileName::setVariableList(System::FileName::buildVariableList(
        System::Utf8ToWide(fs::path(TARVOK2_ASSET_DIR).parent_path().string()), System::Utf8ToWide(root.string())));
    {
        auto document = System::Config::acquireUserDocument();
        Setting::SettingService::Sources sources;
        sources.dataFolder = System::Utf8ToWide(root.string());
        sources.installFolder = System::Utf8ToWide(TARVOK2_ASSET_DIR);
        sources.systemDpi = 96;
        System::ServiceHolder<Setting::SettingService> settings(sources);
        System::ServiceHolder<Event::EventService> events;
        Effect::EffectCatalogue catalogue = Effect::ObjectCatalogue::kinds();
        const auto filters = Effect::FilterCatalogue::kinds();
        catalogue.insert(catalogue.end(), filters.begin(), filters.end());
        System::ServiceHolder<Effect::EffectService> effects(catalogue);
        System::ServiceHolder<Undo::UndoService> undo;
        System::ServiceHolder<Edit::EditService> edit;

        {
            Edit::UpdateSection section;
            edit->beginEdit(section);
            section.rebuildScene = true;
            auto& scene = *section.scene;
            for (int i = 0; i < 10000; ++i) {
                auto object = scene.createObjectWithEffect(u"図形", i % 100, (i / 100) * 20, (i / 100) * 20 + 15);
                object->addSection((i / 100) * 20 + 7, nullptr);
            }
        }
        const std::u16string file = System::Utf8ToWide((root / "big.tvp2").string());
        const double save = millis([&] { edit->getProject().save(file); }, 5);
        // The projects go after the timing: only reading is measured.
        std::vector<Edit::Project> loaded(5);
        size_t next = 0;
        const double load = millis([&] { loaded[next++].load(file); }, 5);
        const double parse = millis([&] {
            System::IniFile document;
            document.loadFile(file);
        }, 5);
        std::printf("parse only: %.1f ms\n", parse);
        auto target = edit->getCurrentScene()->getLayerEntry(50).objects[50];
        const double transaction = millis([&] {
            {
                Edit::UpdateSection section;
                edit->beginEdit(section);
                section.rebuildScene = true;
                section.openUndoStep();
                undo->addObjectUpdate(target);
                target->start += 1;
                target->end += 1;
                section.scene->getLayerEntry(target->layer).markMoved(*target);
            }
            undo->undo();
            undo->redo();
        }, 100);
        std::printf("save 10000 objects: %.1f ms\nload 10000 objects: %.1f ms\nmove + undo + redo: %.3f ms\n", save, load,
            transaction);
    }
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}
