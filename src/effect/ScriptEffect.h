#pragma once
// An effect whose behaviour is a Lua script and whose parameters the script declares in its
// header. All instances of one script share one resource: the script's name, text, folder,
// information, engine, the declared prototype items and the shaders written inside it.
// The registry keeps one default instance per script (its items are the prototypes); every
// object's instance is a clone that shares the resource and makes its own items.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "effect/EffectBase.h"
#include "effect/EffectItemNumber.h"
#include "effect/ScriptSource.h"
#include "effect/SectionTime.h"

namespace Media {
class ShaderBase;
class PixelShader;
class ComputeShader;
}

namespace Effect {

class EffectItemNumber;

// One script of a script file: its name and its text (UTF-8).
struct ScriptEntry {
    std::u16string name;
    std::string text;
};

class ScriptEffect : public EffectBase {
public:
    struct CommonResource : ScriptSource {
        // One per declared item, in declaration order: the key and the default instance's item.
        std::vector<std::pair<std::string, EffectItem*>> declarations;
        // The declared items as the script declares them, whatever the default instance's
        // items hold later (a user's saved defaults): what every new instance starts from.
        std::vector<std::unique_ptr<EffectItem>> declared;
        // From a script file the trust list accepted, or an installation file: the script
        // runs in a pool state. Lua typed into a project never is.
        bool trusted = false;

        // The shaders of the text's shader blocks, built on first use; null for a name
        // that has no shader of that kind.
        Media::PixelShader* getPixelShader(std::string_view shaderName);
        Media::ComputeShader* getComputeShader(std::string_view shaderName);
        void createShaderList();
        void dropShaders();

    private:
        std::recursive_mutex shaderLock;
        std::shared_ptr<std::unordered_map<std::string, std::pair<bool, std::unique_ptr<Media::ShaderBase>>>> shaders;
    };

    // What the script engine provides: the engine of a key (none: the default) and one
    // effect run (the image in and out; no image: none).
    struct Engine {
        std::function<std::shared_ptr<Plugin::ScriptPlugin>(const std::optional<std::string>& key)> find;
        std::function<void(EffectBase& effect, const ScriptSource& source, ScriptOrigin origin,
            Render::RenderSection& section, std::unique_ptr<Media::ResourceBuffer>& image)> run;
    };
    static void setEngine(Engine engine);
    static const Engine& engine();

    ScriptEffect(std::u16string name, uint8_t type, uint8_t media, uint8_t objectKind, const char16_t* category);
    ~ScriptEffect() override;

    std::shared_ptr<CommonResource> resource;

    void createCommonResource() override;
    void shareResource(const EffectBase& other) override;
    bool anchorEvent(Anchor::AnchorEvent& anchor) override;

    // Registration: the entry's name and text, the file's folder, the menu label to fill
    // from "--label" (none: leave it), the engine key of the file's kind.
    void setScript(ScriptEntry entry, std::u16string folder, std::u16string* label,
        const std::optional<std::string>& engineKey);
    void reloadScript(const ScriptEntry& entry);
    // Reads the header directives of the resource's text onto this (default) instance.
    void makeScriptParams(std::u16string* label, const std::optional<std::string>& engineKey);

    // The items by key, in declaration order.
    const std::vector<std::pair<std::string, EffectItem*>>& scriptItems() const { return byKey; }
    EffectItem* findScriptItem(std::string_view key) const;
    EffectItemNumber* getTrackItem(int index) const;
    std::vector<float> getTrackAnchorValues(const ObjectFrame& frame, int count, int anchors) const;
    std::vector<float> getItemValues(std::string_view key) const;
    void setItemValues(std::string_view key, const std::vector<float>& values);

    // A drag of a handle the script declared: its target ("track" or a table variable), its
    // index, how many values the target holds, its modes and the move. Track values change
    // at the section the drag addresses; a track the script lacks is skipped.
    // The flags of the handles obj.setanchor declares: two or three coordinates per handle.
    static constexpr uint32_t kAnchorXY = 0x800000, kAnchorXYZ = 0x1000000;
    struct AnchorDrag {
        std::string target;
        int32_t index = 0;
        int32_t valueCount = 0;
        bool twoDimensional = false;
        bool threeDimensional = false;
        float dx = 0, dy = 0, dz = 0;
        AnchorTarget section;
    };
    void dragAnchor(const AnchorDrag& drag);

    // Runs the resource's script on the image with this instance's items; false when it
    // failed (logged under the place given).
    bool runScript(Render::RenderSection& section, std::unique_ptr<Media::ResourceBuffer>& image,
        const char* place = "Effect::ScriptEffect::runScript");
    // One run of a source for an effect; a failing script is logged under the place and the
    // image stays as the run left it. False when it failed.
    static bool runSource(EffectBase& effect, const ScriptSource& source, ScriptOrigin origin,
        Render::RenderSection& section, std::unique_ptr<Media::ResourceBuffer>& image,
        const char* place = "Effect::ScriptEffect::runScript");

protected:
    // Enters an item under a key (the first item of a key keeps it).
    void addScriptItem(std::string key, std::unique_ptr<EffectItem> item);

    std::u16string ownName;

private:
    std::vector<std::unique_ptr<EffectItem>> owned;
    std::vector<std::pair<std::string, EffectItem*>> byKey;
};

// The four kinds made from script files.
class ScriptInput : public ScriptEffect {
public:
    explicit ScriptInput(std::u16string name);
    std::shared_ptr<EffectBase> clone() const override;
    void inputVideo(std::unique_ptr<Media::ResourceBuffer>& out, Render::RenderSection& section) override;
    bool onRequest(const EffectRequest& request) override;
    bool acceptsFile(const std::u16string& path) const override;
};

class ScriptFilter : public ScriptEffect {
public:
    explicit ScriptFilter(std::u16string name);
    std::shared_ptr<EffectBase> clone() const override;
    void filterVideo(std::unique_ptr<Media::ResourceBuffer>& out, Render::RenderSection& section,
        std::unique_ptr<Media::ResourceBuffer>& in) override;
    bool onRequest(const EffectRequest& request) override;
    bool acceptsFile(const std::u16string& path) const override;
};

class CameraScript : public ScriptEffect {
public:
    explicit CameraScript(std::u16string name);
    std::shared_ptr<EffectBase> clone() const override;
    void preInputVideo(Render::RenderSection& section) override;
    bool onRequest(const EffectRequest& request) override;
    bool acceptsFile(const std::u16string& path) const override;
};

// A scene change whose transition is a script: it gets the before picture as its object's
// image and the progress 0..1 (obj.getvalue("scenechange")), and its obj.draw draws over
// the after picture in the frame.
class SceneChangeScript : public ScriptEffect {
public:
    // What the scene change of the object layer lends these scripts, bound at start-up:
    // the before picture rendered into the section, a copy of it (none, with the warning
    // under the place, when there is none), and the drawing of a picture into the frame.
    struct Transition {
        std::function<void(Render::RenderSection& section)> renderBefore;
        std::function<std::unique_ptr<Media::ResourceBuffer>(Render::RenderSection& section, const char* place)>
            copyBefore;
        std::function<void(Render::RenderSection& section, Media::ResourceBuffer* image)> draw;
        // The drawing state a scene change leaves: the section's as it is.
        std::function<OutputView(Render::RenderSection& section)> view;
    };
    static void setTransition(Transition transition);
    static const Transition& transition();

    explicit SceneChangeScript(std::u16string name);
    std::shared_ptr<EffectBase> clone() const override;
    void preInputVideo(Render::RenderSection& section) override;
    void controlVideo(Render::RenderSection& section) override;
    OutputView getOutputView(Render::RenderSection& section) override;
    bool onRequest(const EffectRequest& request) override;
    bool acceptsFile(const std::u16string& path) const override;
};

// The first file item (kind 6) of an effect's item vector, or none.
EffectItem* firstFileItem(const EffectBase& effect);

} // namespace Effect
