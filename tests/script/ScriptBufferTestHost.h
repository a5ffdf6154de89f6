/*
 * Supplies the run that the script services work on, with plain fields in place of a Lua state.
 * The services reach the fields through the overrides of ScriptBufferHost; tests set them before a
 * call and read them afterwards. The fixture builds a Host once the base fixture is up, collects
 * the log in scriptLines, and takes both down in the opposite order.
 */
#pragma once
// A script run for the GPU-side script services without Lua: an object image, a section
// with a frame and a named-buffer cache, shaders compiled from HLSL text, and the SCRIPT
// lines the run writes.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "media/ComputeShader.h"
#include "media/PixelShader.h"
#include "media/RenderBuffer.h"
#include "output/OutputTestSupport.h"
#include "render/RenderSection.h"
#include "render/ResourceCache.h"
#include "script/ScriptBufferHost.h"
#include "system/Exception.h"
#include "system/Log.h"
#include "system/Text.h"

namespace ScriptTest {

class Host : public Plugin::ScriptBufferHost {
public:
    Media::ResourceBuffer* objectImage() override { return object.get(); }
    // The previous image is destroyed here, so a raw pointer taken earlier from objectImage() is
    // no longer valid unless it is compared as an address.
    void setObjectImage(std::unique_ptr<Media::ResourceBuffer> image) override { object = std::move(image); }
    Render::RenderSection& renderSection() override
    {
        if (!effectRun)
            throw System::Exception::make("Plugin::ScriptPluginInstance::getRenderVideoTarget", "not effect script.");
        return section;
    }
    // Returned by reference so that a service can point later drawing at another buffer, as a copy
    // into the temporary buffer does.
    std::shared_ptr<Media::ResourceBuffer>& drawingTarget() override { return target; }
    Plugin::ScriptPixelOptions& pixelOptions() override { return options; }
    Plugin::ScriptPixelCache& pixelCache() override { return cache; }
    void refreshObjectFields() override { ++refreshes; }
    void setDrawn() override { drawn = true; }
    std::u16string_view scriptName() override { return u"test script"; }
    std::u16string_view scriptFolder() override { return folder; }
    Media::PixelShader* findPixelShader(std::string_view name) override
    {
        // The map compares std::string keys, so the view is copied into one for the lookup. An
        // unknown name gives null.
        auto found = pixelShaders.find(std::string(name));
        return found == pixelShaders.end() ? nullptr : found->second.get();
    }
    Media::ComputeShader* findComputeShader(std::string_view name) override
    {
        auto found = computeShaders.find(std::string(name));
        return found == computeShaders.end() ? nullptr : found->second.get();
    }

    // A single-sample working-format frame of that size.
    void makeFrame(uint32_t w, uint32_t h)
    {
        frame = std::make_unique<Media::RenderBuffer>(10, Media::Direct3DService::SampleDesc{1, 0});
        frame->createTexture2D(w, h);
        // The section keeps a plain pointer to the frame. Both are replaced together here;
        // changing frame alone would leave the section with a destroyed target.
        section.state.target = frame.get();
    }
    void addPixelShader(const std::string& name, const char* hlsl)
    {
        // A name added again replaces the earlier shader. The shader is stored before it is
        // compiled, so the entry remains if compile throws.
        auto& shader = pixelShaders[name];
        shader = std::make_unique<Media::PixelShader>();
        shader->compile(name, hlsl, name);
    }
    void addComputeShader(const std::string& name, const char* hlsl)
    {
        auto& shader = computeShaders[name];
        shader = std::make_unique<Media::ComputeShader>();
        shader->compile(name, hlsl, name);
    }

    bool effectRun = true;
    std::unique_ptr<Media::ResourceBuffer> object;
    std::unique_ptr<Media::RenderBuffer> frame;
    Render::ResourceCache resources{int64_t(1) << 24};
    // Declared after frame and resources, and so destroyed before them, because it points at both.
    Render::RenderSection section;
    std::shared_ptr<Media::ResourceBuffer> target;
    Plugin::ScriptPixelOptions options;
    Plugin::ScriptPixelCache cache;
    std::u16string folder;
    std::map<std::string, std::unique_ptr<Media::PixelShader>> pixelShaders;
    std::map<std::string, std::unique_ptr<Media::ComputeShader>> computeShaders;
    int refreshes = 0;
    bool drawn = false;

    // The section points into this very object, so a Host has to stay where it was built; the
    // fixture keeps it on the heap.
    Host() { section.cache = &resources; }
};

// The GPU and resource service, a fresh host per test and the SCRIPT lines written.
class Fixture : public OutputTest::Fixture {
protected:
    void SetUp() override
    {
        OutputTest::Fixture::SetUp();
        host = std::make_unique<Host>();
        System::Log::setSink([this](const System::Log::Type& type, const char*, const char* text) {
            // SCRIPT lines are collected for the tests whatever their level. Other types are
            // printed from ERROR upwards and dropped below that.
            if (type.name == System::Log::SCRIPT.name)
                scriptLines.push_back(text);
            else if (type.level >= System::Log::ERROR.level)
                std::fprintf(stderr, "%s\n", text);
        });
    }
    void TearDown() override
    {
        // The host's images and shaders are released while the base fixture is still up.
        host.reset();
        // The sink set in SetUp captures this fixture. It is replaced here so that later log lines
        // do not write into a destroyed vector.
        System::Log::setSink([](const System::Log::Type& type, const char* source, const char* text) {
            if (type.level >= System::Log::ERROR.level)
                std::fprintf(stderr, "%s: %s\n", source, text);
        });
        OutputTest::Fixture::TearDown();
    }

    std::unique_ptr<Host> host;
    std::vector<std::string> scriptLines;
};

} // namespace ScriptTest
