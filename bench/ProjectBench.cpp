// Load and save of projects of 5,000 to 40,000 objects, and one edit transaction on the
// 10,000-object one (move an object, undo, redo). The save of the same project, timed in
// the same run, is the anchor of each load: a load that grows faster than its file shows
// as a ratio that climbs with the size. Aims: 10,000 objects load in under 200 ms, the
// time per object stays flat, a transaction under 1 ms. Then the import of legacy files of
// 15,000 to 120,000 one-frame objects on one layer (old timelines of many cuts): the time
// per object stays flat as the file doubles.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "edit/EditService.h"
#include "effect/EffectService.h"
#include "effect/filter/FilterCatalogue.h"
#include "effect/object/ObjectCatalogue.h"
#include "platform/os/CodePage.h"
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

// The scene as 100 layers of figure objects, each with one inner key point.
void fillScene(Edit::EditService& edit, int count)
{
    Edit::UpdateSection section;
    edit.beginEdit(section);
    section.rebuildScene = true;
    auto& scene = *section.scene;
    scene.clearLayers();
    for (int i = 0; i < count; ++i) {
        auto object = scene.createObjectWithEffect(u"図形", i % 100, (i / 100) * 20, (i / 100) * 20 + 15);
        object->addSection((i / 100) * 20 + 7, nullptr);
    }
}

// A legacy object file of one-frame figures one after the other on the first layer, in the
// legacy code page.
std::string legacyFile(int count)
{
    std::string text = "[plenar]\r\nwidth=640\r\nheight=360\r\nrate=30\r\nscale=1\r\n";
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i), frame = std::to_string(i + 1);
        text += "[" + n + "]\r\nlayer=1\r\nstart=" + frame + "\r\nend=" + frame + "\r\n[" + n + ".0]\r\n_name=図形\r\n";
    }
    return Platform::utf8ToCp932(text);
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

        const std::u16string file = System::Utf8ToWide((root / "big.tvp2").string());
        std::printf("%8s %10s %12s %10s %14s %12s\n", "objects", "load ms", "anchor: save", "load/save",
            "load us/object", "parse ms");
        for (int count : {5000, 10000, 20000, 40000}) {
            fillScene(*edit, count);
            const int repeat = count >= 40000 ? 3 : 5;
            const double save = millis([&] { edit->getProject().save(file); }, repeat);
            // The projects go after the timing: only reading is measured.
            std::vector<Edit::Project> loaded(static_cast<size_t>(repeat));
            size_t next = 0;
            const double load = millis([&] { loaded[next++].load(file); }, repeat);
            const double parse = millis([&] {
                System::IniFile document;
                document.loadFile(file);
            }, repeat);
            std::printf("%8d %10.1f %12.1f %10.2f %14.2f %12.1f\n", count, load, save, load / save,
                1000.0 * load / count, parse);
        }

        fillScene(*edit, 10000);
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
        std::printf("move + undo + redo on 10000 objects: %.3f ms\n", transaction);

        std::printf("\n%8s %10s %14s\n", "legacy", "import ms", "us/object");
        for (int count : {15000, 30000, 60000, 120000}) {
            const fs::path plo = root / ("legacy" + std::to_string(count) + ".plo");
            std::ofstream(plo, std::ios::binary) << legacyFile(count);
            const std::u16string path = System::Utf8ToWide(plo.string());
            bool imported = false;
            const double import = millis([&] { imported = edit->loadPloScene(path); });
            if (!imported || edit->getCurrentScene()->getLayerEntry(0).objects.size() != size_t(count))
                std::printf("%8d import failed\n", count);
            else
                std::printf("%8d %10.1f %14.2f\n", count, import, 1000.0 * import / count);
            edit->clearProject();
        }
    }
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}
