/*
 * Supplies the defaults an effect kind falls back on when it does not override a step. Input,
 * output and filter steps throw, the preparing and control steps do nothing, and most queries give
 * a neutral answer such as false, 0 or null. The rest is shared by every kind: the serial number,
 * copying item values between effects, finding an item by name, and passing an item change to the
 * effect's onRequest.
 */
#include "effect/EffectBase.h"

#include "media/AudioBuffer.h"
#include "media/ResourceBuffer.h"
#include "system/Exception.h"
#include "system/TranslateService.h"

namespace Effect {

std::atomic<uint64_t> EffectBase::serialCounter{0};

// Serials start at 1, since fetch_add returns the count before the addition. An object kind of 0
// takes the media value instead, and a null category becomes an empty string.
EffectBase::EffectBase(const char16_t* name, uint8_t type, uint8_t media, uint8_t objectKind, const char16_t* category)
    : serial(serialCounter.fetch_add(1, std::memory_order_relaxed) + 1), name(name), type(type), media(media),
      objectKind(objectKind ? objectKind : media), category(category ? category : u"")
{
}

EffectBase::~EffectBase() = default;

// Only a snapshot: another thread may construct an effect and take this number before the caller
// uses it.
uint64_t EffectBase::peekNextSerial()
{
    return serialCounter.load(std::memory_order_relaxed) + 1;
}

// Always throws, which is why the defaults that should return a value can end with this call.
void EffectBase::notImplemented(const char* place)
{
    throw System::Exception::make(place, "not implement.");
}

// Equal values and media 0 always pass. Otherwise object kinds 1 and 2 accept media 3, and object
// kind 3 accepts anything but 4: media 3 can follow kind 1, but media 1 cannot follow kind 2.
bool EffectBase::canFollow(uint8_t media, uint8_t objectKind)
{
    return media == objectKind || media == 0 || ((objectKind == 1 || objectKind == 2) && media == 3)
        || (objectKind == 3 && media != 4);
}

void EffectBase::inputVideo(std::unique_ptr<Media::ResourceBuffer>&, Render::RenderSection&)
{
    notImplemented("Effect::EffectBase::inputVideo");
}

void EffectBase::preInputVideo(Render::RenderSection&) {}

void EffectBase::outputVideo(Render::RenderSection&, Media::RenderBuffer&, Media::ResourceBuffer&)
{
    notImplemented("Effect::EffectBase::outputVideo");
}

void EffectBase::addPreviewAnchors(Render::RenderSection&, int32_t, int32_t) {}

OutputView EffectBase::getOutputView(Render::RenderSection&)
{
    notImplemented("Effect::EffectBase::getOutputView");
}

// A filter hands its input on or releases it, also when it fails: the caller's pointer
// may outlive the call (a render worker keeps it), so the default releases it here.
void EffectBase::filterVideo(std::unique_ptr<Media::ResourceBuffer>&, Render::RenderSection&,
    std::unique_ptr<Media::ResourceBuffer>& in)
{
    // Has to come before notImplemented, as nothing after the throw would run.
    in.reset();
    notImplemented("Effect::EffectBase::filterVideo");
}

void EffectBase::controlVideo(Render::RenderSection&) {}

void EffectBase::inputAudio(std::unique_ptr<Media::AudioBuffer>&, Render::RenderSection&)
{
    notImplemented("Effect::EffectBase::inputAudio");
}

void EffectBase::preInputAudio(Render::RenderSection&) {}

void EffectBase::outputAudio(Render::RenderSection&, Media::AudioBuffer&, std::unique_ptr<Media::AudioBuffer>&)
{
    notImplemented("Effect::EffectBase::outputAudio");
}

void EffectBase::filterAudio(std::unique_ptr<Media::AudioBuffer>&, Render::RenderSection&,
    std::unique_ptr<Media::AudioBuffer>& in)
{
    // The same release rule as in filterVideo, applied to the audio input.
    in.reset();
    notImplemented("Effect::EffectBase::filterAudio");
}

void EffectBase::controlAudio(Render::RenderSection&) {}

const EffectDefine* EffectBase::getObjectInputEffect() const
{
    return nullptr;
}

std::u16string EffectBase::getDisplayName() const
{
    if (Translate::TranslateService::isActive())
        if (const auto* service = Translate::TranslateService::get())
            return service->translate(Translate::TranslateService::Effect, name);
    return name;
}

int32_t EffectBase::getSeparateAudioInfo(int32_t) const
{
    return 0;
}

EffectItemLayerRange& EffectBase::getLayerRange()
{
    notImplemented("Effect::EffectBase::getLayerRange");
}

// Empty means no waveform; check for that before calling getWaveformPosition, whose default
// throws.
std::shared_ptr<Media::WaveformBuffer> EffectBase::getWaveform() const
{
    return {};
}

float EffectBase::getWaveformPosition(Render::RenderSection&)
{
    notImplemented("Effect::EffectBase::getWaveformPosition");
}

// A kind that overrides addPreviewAnchors to add handles must override this too, or the first
// event on one of them throws.
bool EffectBase::anchorEvent(Anchor::AnchorEvent&)
{
    notImplemented("Effect::EffectBase::anchorEvent");
}

bool EffectBase::onRequest(const EffectRequest&)
{
    return false;
}

// Sends nothing and returns false for an empty effect or an item without notify. The item travels
// as a plain address in argument, so the receiver has to cast it back to EffectItem and does not
// own it.
bool EffectBase::notifyItemChanged(Undo::UpdateFlags& transaction, Edit::Object* object,
    const std::shared_ptr<EffectBase>& effect, EffectItem& item)
{
    if (!effect || !item.notify)
        return false;
    EffectRequest request;
    request.code = EffectRequest::kItemChanged;
    request.edit = &transaction;
    request.object = object;
    request.effect = effect;
    request.argument = reinterpret_cast<intptr_t>(&item);
    return effect->onRequest(request);
}

bool EffectBase::acceptsFile(const std::u16string&) const
{
    return false;
}

void EffectBase::initDefaults() {}
void EffectBase::updateItemStates() {}
void EffectBase::setupSettingControls(Component::EffectSetting&) {}
void EffectBase::createCommonResource() {}
void EffectBase::shareResource(const EffectBase&) {}

// Items are matched by position, not by name, so both effects need the same layout. Both checks
// finish before the first copy, so a mismatch leaves this effect unchanged.
void EffectBase::setItemData(const EffectBase& other)
{
    if (items.size() != other.items.size())
        throw System::Exception::make("Effect::EffectBase::setItemData", "different number of items.");
    // Items of another kind at the same place would fail half-way: refuse before copying.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i]->kind != other.items[i]->kind)
            throw System::Exception::make("Effect::EffectBase::setItemData", "different kind of items.");
    for (size_t i = 0; i < items.size(); ++i)
        items[i]->copyFrom(*other.items[i]);
}

EffectItem* EffectBase::findItem(std::u16string_view itemName) const
{
    for (EffectItem* item : items)
        if (item->name == itemName)
            return item;
    return nullptr;
}

} // namespace Effect
