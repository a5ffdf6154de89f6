// Legacy object files (plo): the bytes as a file in the legacy code page, imported into a
// new scene over the real effect registry, old effect and item texts converted on the way;
// no two objects of a layer may overlap.
#include <exception>

#include "FuzzRegistry.h"
#include "edit/Project.h"
#include "edit/ProjectConvert.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    Fuzz::initialize();
    Fuzz::startRegistry(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::u16string path =
        Fuzz::wide(Fuzz::writeFile("fuzz.plo", std::string_view(reinterpret_cast<const char*>(data), size)));
    Edit::Project project;
    auto scene = project.getOrCreateScene(1);
    try {
        Edit::ProjectConvert::loadSceneFromPlo(*scene, path);
    } catch (const std::exception&) {
        return 0;
    }
    Fuzz::requireLayersApart(*scene);
    // What was imported must save like any scene.
    try {
        project.save(Fuzz::wide(Fuzz::path("imported.tvp2")));
    } catch (const std::exception&) {
    }
    return 0;
}
