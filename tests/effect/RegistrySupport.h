#pragma once
// A registry over a private data folder: the file-name variables point into a fresh
// temporary folder, and the menu settings go to a user document the test holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "effect/EffectService.h"
#include "effect/filter/FilterCatalogue.h"
#include "effect/object/ObjectCatalogue.h"
#include "system/Config.h"
#include "system/FilesTestSupport.h"

namespace RegistryTest {

inline Effect::EffectCatalogue allBuiltins()
{
    Effect::EffectCatalogue catalogue = Effect::ObjectCatalogue::kinds();
    const Effect::EffectCatalogue filters = Effect::FilterCatalogue::kinds();
    catalogue.insert(catalogue.end(), filters.begin(), filters.end());
    return catalogue;
}

class RegistryFolder : public FilesTest::FolderTest {
protected:
    void SetUp() override
    {
        FolderTest::SetUp();
        document = System::Config::acquireUserDocument();
    }
    void TearDown() override
    {
        stop();
        document.reset();
        FolderTest::TearDown();
    }
    // The registry as the program holds it, reachable through EffectService::get().
    Effect::EffectService& start(bool withBuiltins = true)
    {
        stop();
        running = true;
        return *Effect::EffectService::acquire(withBuiltins ? allBuiltins() : Effect::EffectCatalogue{});
    }
    void stop()
    {
        if (running)
            Effect::EffectService::release();
        running = false;
    }
    std::string dataPath(const std::string& relative) const { return data + "/" + relative; }

    std::shared_ptr<System::IniFile> document;
    bool running = false;
};

} // namespace RegistryTest
