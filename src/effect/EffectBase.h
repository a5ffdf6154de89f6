#pragma once
// The one interface behind every effect of an object's chain: built-in inputs, outputs,
// filters and controls, filter plugins and script effects. An effect has a type, a media
// kind, an object kind, a registry name, a category and its items in declaration order.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effect/EffectItem.h"
#include "effect/EffectRequest.h"
#include "effect/OutputView.h"
#include "system/IniFile.h"

namespace Media {
class ResourceBuffer;
class AudioBuffer;
class RenderBuffer;
class WaveformBuffer;
}
namespace Render {
class RenderSection; // the render engine's per-frame evaluation context
}
namespace Anchor {
struct AnchorEvent;
}
namespace Component {
class EffectSetting;
}

namespace Effect {

class EffectDefine;
class EffectItemLayerRange;

class EffectBase : public std::enable_shared_from_this<EffectBase> {
public:
    enum Type : uint8_t { kInput = 1, kOutput = 2, kFilter = 3, kControl = 4 };
    enum MediaKind : uint8_t { kVideo = 1, kAudio = 2, kVideoAudio = 3, kCamera = 4 };
    static constexpr uint8_t kNoFilterObject = 5; // object kind of scene changes and time control

    // objectKind 0 means "the same as media".
    EffectBase(const char16_t* name, uint8_t type, uint8_t media, uint8_t objectKind = 0,
        const char16_t* category = u"");
    virtual ~EffectBase();
    EffectBase(const EffectBase&) = delete;
    EffectBase& operator=(const EffectBase&) = delete;

    uint64_t serial;
    const char16_t* name;
    uint8_t type;
    uint8_t media;
    uint8_t objectKind;
    const char16_t* category;
    ItemList items;
    bool disabled = false;
    bool hidden = false;
    bool locked = false;

    // Video.
    virtual void inputVideo(std::unique_ptr<Media::ResourceBuffer>& out, Render::RenderSection& section);
    virtual void preInputVideo(Render::RenderSection& section);
    virtual void outputVideo(Render::RenderSection& section, Media::RenderBuffer& target, Media::ResourceBuffer& image);
    virtual void addPreviewAnchors(Render::RenderSection& section, int32_t first, int32_t second);
    virtual OutputView getOutputView(Render::RenderSection& section);
    virtual void filterVideo(std::unique_ptr<Media::ResourceBuffer>& out, Render::RenderSection& section,
        std::unique_ptr<Media::ResourceBuffer>& in);
    virtual void controlVideo(Render::RenderSection& section);
    // Audio.
    virtual void inputAudio(std::unique_ptr<Media::AudioBuffer>& out, Render::RenderSection& section);
    virtual void preInputAudio(Render::RenderSection& section);
    virtual void outputAudio(Render::RenderSection& section, Media::AudioBuffer& target,
        std::unique_ptr<Media::AudioBuffer>& in);
    virtual void filterAudio(std::unique_ptr<Media::AudioBuffer>& out, Render::RenderSection& section,
        std::unique_ptr<Media::AudioBuffer>& in);
    virtual void controlAudio(Render::RenderSection& section);
    // Editing and display.
    virtual const EffectDefine* getObjectInputEffect() const;
    virtual std::u16string getDisplayName() const;
    virtual int32_t getSeparateAudioInfo(int32_t which) const;
    virtual EffectItemLayerRange& getLayerRange();
    virtual std::shared_ptr<Media::WaveformBuffer> getWaveform() const;
    virtual float getWaveformPosition(Render::RenderSection& section);
    virtual bool anchorEvent(Anchor::AnchorEvent& anchor);
    virtual bool onRequest(const EffectRequest& request);
    // Tells an effect that the settings pane changed one of its items (request code 1), when
    // the item asks to hear of it; false when it did not ask or the effect took no action.
    static bool notifyItemChanged(Undo::UpdateFlags& transaction, Edit::Object* object,
        const std::shared_ptr<EffectBase>& effect, EffectItem& item);
    virtual bool acceptsFile(const std::u16string& path) const;
    virtual void initDefaults();
    virtual void updateItemStates();
    virtual void setupSettingControls(Component::EffectSetting& block);
    // A new instance of the same class with default item values.
    virtual std::shared_ptr<EffectBase> clone() const = 0;
    virtual void createCommonResource();
    virtual void shareResource(const EffectBase& other);

    // Copies every item value of another instance of the same class, in declaration order.
    // Instances of another shape throw "different number of items." and change nothing.
    void setItemData(const EffectBase& other);

    // The effect's parameter section: the lines after the section header.
    void writeIniSection(System::IniFile::Save& file) const;
    void writeIniSection(System::IniFile& document, std::string_view section) const;
    void loadIniSectionParameter(const System::IniFile::SectionRef& section);
    void loadPloSectionParameter(const System::IniFile::SectionRef& section);
    EffectItem* findItemByLegacyName(std::u16string_view key) const;
    EffectItem* findItem(std::u16string_view itemName) const;

    // Whether an effect of media m may follow an object whose first effect has object kind k.
    static bool canFollow(uint8_t media, uint8_t objectKind);
    // The serial the next effect will take (the counter starts at 0, so the first is 1).
    static uint64_t peekNextSerial();

protected:
    // Throws "not implement." with the operation as place.
    [[noreturn]] static void notImplemented(const char* place);

private:
    static std::atomic<uint64_t> serialCounter;
};

} // namespace Effect
