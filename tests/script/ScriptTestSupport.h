#pragma once
// Runs scripts through the real engines: the script service with its two libraries, an
// object on a scene with a script effect, a render section at a frame, and the log lines
// the runs write.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/ScriptEffect.h"
#include "render/RenderSection.h"
#include "script/ScriptEngineBinding.h"
#include "script/ScriptService.h"
#include "system/Log.h"
#include "system/Text.h"

namespace ScriptTest {

struct LogLine {
    std::string type;
    std::string source;
    std::string text;
};

class LogCapture {
public:
    LogCapture()
    {
        System::Log::setSink([this](const System::Log::Type& type, const char* source, const char* text) {
            std::lock_guard lock(mutex);
            lines.push_back({type.name, source, text});
        });
    }
    ~LogCapture() { System::Log::setSink({}); }

    std::vector<LogLine> take()
    {
        std::lock_guard lock(mutex);
        return std::exchange(lines, {});
    }
    // The texts of the SCRIPT lines so far, taken.
    std::vector<std::string> scriptLines()
    {
        std::vector<std::string> texts;
        for (const LogLine& line : take())
            if (line.type == "SCRIPT")
                texts.push_back(line.text);
        return texts;
    }

    // The lines so far, taken: the WARN texts joined with "|" and the SCRIPT texts.
    struct Split {
        std::string warnings;
        std::vector<std::string> script;
    };
    Split split()
    {
        Split result;
        for (const LogLine& line : take()) {
            if (line.type == "WARN")
                result.warnings += line.text + "|";
            if (line.type == "SCRIPT")
                result.script.push_back(line.text);
        }
        return result;
    }

private:
    std::mutex mutex;
    std::vector<LogLine> lines;
};

// A script filter whose text is set by the test; trusted: a pool state, else restricted.
class TestScript : public Effect::ScriptFilter {
public:
    TestScript() : ScriptFilter(u"test") { createCommonResource(); }
    void setText(std::string text, const std::optional<std::string>& key, bool trusted)
    {
        resource->name = u"test";
        resource->text = std::move(text);
        resource->trusted = trusted;
        resource->engine = Plugin::ScriptService::get()->findScriptPlugin(key);
    }
};

class Engines {
public:
    Engines() : binding(*Plugin::ScriptService::acquire()) {}
    ~Engines() { Plugin::ScriptService::release(); }

private:
    Plugin::ScriptEngineBinding binding;
};

// One object (frames 0 ... length - 1) on layer 0 with the test script as its filter.
class Stage {
public:
    explicit Stage(int32_t length = 100) : object(std::make_shared<Edit::Object>()), script(std::make_shared<TestScript>())
    {
        object->start = 0;
        object->end = length - 1;
        object->layer = 0;
        object->effects.push_back(script);
    }

    // Reads a header onto the script (its items become the object's).
    void declare(const std::string& header, bool trusted = true)
    {
        script->setText(header, std::nullopt, trusted);
        script->makeScriptParams(nullptr, std::nullopt);
    }

    // Runs the text at the frame; the picture goes in and comes out.
    std::unique_ptr<Media::ResourceBuffer> run(const std::string& text, int32_t frame = 0,
        const std::optional<std::string>& key = std::nullopt, bool trusted = true,
        std::unique_ptr<Media::ResourceBuffer> image = nullptr)
    {
        script->setText(text, key, trusted);
        section = Render::RenderSection(&scene, frame);
        section.setObject(object);
        section.sectionList = std::make_shared<Render::ObjectList>(Render::ObjectList{object});
        section.anchorList = anchors;
        script->runScript(section, image);
        return image;
    }

    // The preview's handle list, when the run is to collect handles.
    Anchor::AnchorList* anchors = nullptr;

    Edit::Scene scene{0, 0};
    Edit::ObjectRef object;
    std::shared_ptr<TestScript> script;
    Render::RenderSection section;
};

} // namespace ScriptTest
