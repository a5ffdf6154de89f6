/*
 * Draws a sound as a picture, either its waveform or its spectrum. For each frame preInputVideo
 * queues the sound, taken from the chosen file or, when no file is set, from the scene's audio
 * worker. inputVideo then fetches that sound, reduces it to a strip of floats, uploads the strip
 * as a one-row texture and lets a shader shared between instances paint it. The pre-input step has
 * to come first, because scene sound reaches inputVideo only through the section's preInputBuffer.
 * The rest handles presets, which fill in the resolution, spacing and mode items as one recorded
 * edit, and requests about file, speed and length.
 */
#include "effect/object/WaveImageInput.h"

#include <algorithm>
#include <cmath>

#include "edit/EditService.h"
#include "edit/UpdateSection.h"
#include "effect/EffectItemButton.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectItemNumber.h"
#include "effect/FileFilters.h"
#include "media/AudioBuffer.h"
#include "media/Direct3DService.h"
#include "media/RawAudioBuffer.h"
#include "media/ResourceBuffer.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/TopWindow.h"
#include "plugin/InputService.h"
#include "render/RenderAudioWorker.h"
#include "render/RenderSection.h"
#include "render/RenderService.h"
#include "shader/BlendStateList.h"
#include "system/Exception.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "undo/UpdateFlags.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"音声波形表示";

// Indexes into the table below: each name must keep the position of its row, so a row added or
// moved there needs the same change here.
enum Item : size_t {
    kWidth, kHeight, kPosition, kSpeed, kVolume, kFile, kColor, kPresetButton, kSpectrum, kMirror,
    kColumns, kRows, kColumnSpace, kRowSpace,
};

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    // Static because the returned span only points at the rows and must not outlive them.
    static const ItemDecl table[] = {
        Items::number(u"横幅", 800, 10, 4000, 1),
        Items::number(u"高さ", 400, 10, 4000, 1),
        Items::number(u"再生位置", 0, 0, 20000, 0.001),
        Items::notifying(Items::number(u"再生速度", 100, -2000, 2000, 0.01)),
        Items::number(u"音量", 100, 0, 1000, 0.01),
        Items::notifying(Items::file(u"ファイル", &FileFilters::audio(), u"現在のシーンの音声")),
        Items::color(u"波形の色", 0xffffff),
        Items::button(u"波形のプリセット", 0.0f, 0.333f),
        Items::checkButton(u"スペクトラム表示", false, 0.333f, 0.666f),
        Items::checkButton(u"ミラー表示", false, 0.666f, 1.0f),
        Items::integer(u"横解像度", 0, 0, 4000, u"---"),
        Items::integer(u"縦解像度", 0, 0, 4000, u"---"),
        Items::integer(u"横スペース", 0, 0, 100, u"---"),
        Items::integer(u"縦スペース", 0, 0, 100, u"---"),
    };
    return table;
}


// A resolution item: its value when it lies in 1..limit, else the limit itself.
int32_t resolution(int32_t value, int32_t limit) { return value < 1 || value > limit ? limit : value; }

} // namespace

// All three are loaded together, since inputVideo picks one on each draw from the spectrum and
// mirror checks.
WaveImageInput::CommonResource::CommonResource()
{
    waveform.loadEmbedded("wave_image_waveform.frag");
    spectrum.loadEmbedded("wave_image_frequency.frag");
    mirroredSpectrum.loadEmbedded("wave_image_mirror.frag");
}

std::span<const WaveImageInput::Preset> WaveImageInput::presets() { return System::StartupTables::waveformPresets; }

// The movie base is handed items that live in the table, so the table must be built before it.
WaveImageInput::WaveImageInput()
    : BuiltinEffect(kName, kInput, kVideo, 1, u"カスタムオブジェクト", itemTable()),
      InputMovieEffect(table.number(kPosition), table.number(kSpeed), &table.file(kFile), nullptr, nullptr, kAudioMode)
{
    table.get<EffectItemButton>(kPresetButton).handler = [this](Component::EffectItemBaseControl&) { showPresetMenu(); };
}

// ---------------------------------------------------------------------------------------
// Shared shaders

void WaveImageInput::createCommonResource() { resource.create(); }

// The reference cast throws std::bad_cast when the other effect is not of this class.
void WaveImageInput::shareResource(const EffectBase& other) { resource.share(dynamic_cast<const WaveImageInput&>(other).resource); }

WaveImageInput::CommonResource& WaveImageInput::shaders() const { return resource.get("Effect::WaveImageInput::shaders"); }

// ---------------------------------------------------------------------------------------
// Presets

void WaveImageInput::applyPreset(const Preset& preset)
{
    // Writes the item values directly, with no undo record and no change notice; choosePreset adds
    // both around it. Size, colour, volume and file stay as the user set them.
    table.integer(kColumns).value = preset.horizontalResolution;
    table.integer(kRows).value = preset.verticalResolution;
    table.integer(kColumnSpace).value = preset.horizontalSpace;
    table.integer(kRowSpace).value = preset.verticalSpace;
    table.check(kSpectrum).value = preset.spectrum;
    table.check(kMirror).value = preset.mirror;
}

bool WaveImageInput::choosePreset(size_t index, const EffectRequest& request)
{
    // An index out of range leaves before anything is recorded, so a refused choice changes
    // nothing. After that the order matters: the effect is recorded while it still holds its old
    // values, and the object is marked once the new ones are in.
    if (index >= presets().size())
        return false;
    recordEffect(request);
    applyPreset(presets()[index]);
    markObjectChanged(request, false);
    return true;
}

// A menu click arrives without a request, so one is built here around an edit section of its own.
// Nothing happens without an edit service.
void WaveImageInput::runPresetEdit(size_t index)
{
    auto* edit = Edit::EditService::get();
    if (!edit)
        return;
    Edit::UpdateSection section;
    edit->beginEdit(section);
    EffectRequest request;
    request.edit = &section;
    request.effect = shared_from_this();
    // The focused object is named in the request only if its effect list holds this very effect;
    // the focus may be on another object.
    if (section.scene && section.scene->focusObject) {
        const auto& effects = section.scene->focusObject->effects;
        if (std::find(effects.begin(), effects.end(), request.effect) != effects.end())
            request.object = section.scene->focusObject.get();
    }
    choosePreset(index, request);
}

void WaveImageInput::showPresetMenu()
{
    std::vector<Platform::PopupEntry> entries;
    const std::weak_ptr<EffectBase> self = weak_from_this();
    for (size_t i = 0; i < presets().size(); ++i) {
        Platform::PopupEntry entry;
        // The position in the menu is the preset index, captured by value because the loop
        // variable is gone when the action runs.
        entry.text = presets()[i].name;
        // The effect may be gone by the time the menu closes.
        entry.action = [self, i] {
            if (auto effect = std::dynamic_pointer_cast<WaveImageInput>(self.lock()))
                effect->runPresetEdit(i);
        };
        entries.push_back(std::move(entry));
    }
    int x = 0;
    int y = 0;
    Platform::cursorPosition(x, y);
    Platform::runPopupMenu(entries, x, y);
}

// ---------------------------------------------------------------------------------------
// Drawing

int32_t WaveImageInput::spectrumBands(Render::RenderSection& section) const
{
    // The number of bands to ask the spectrum for, one per column. With a width of 800, a setting
    // of 0 gives 800, 64 gives 64, and 1000 falls back to 800.
    const int32_t width = int32_t(std::lround(table.number(kWidth).getCurrentValue(section)));
    return resolution(table.integer(kColumns).value, width);
}

WaveImageInput::Constants WaveImageInput::makeConstants(Render::RenderSection& section, bool spectrum,
    int32_t stripWidth) const
{
    Constants c;
    const auto rgba = table.color(kColor).toColorF(section);
    // Only the three colour channels are taken; alpha is fixed at opaque.
    std::copy(rgba.begin(), rgba.begin() + 3, c.color);
    c.color[3] = 1.0f;
    c.width = int32_t(std::lround(table.number(kWidth).getCurrentValue(section)));
    c.height = int32_t(std::lround(table.number(kHeight).getCurrentValue(section)));
    const int32_t columns = table.integer(kColumns).value;
    // A spectrum strip already has one value per column. A waveform strip has one per sample, so
    // the setting is capped by it: with 735 samples, 1000 columns become 735. A setting of 0 means
    // one column per pixel of width, whatever the strip's length.
    if (spectrum)
        c.columns = stripWidth;
    else
        c.columns = columns > 0 ? std::min(columns, stripWidth) : c.width;
    c.rows = resolution(table.integer(kRows).value, c.height);
    // The filled share of a cell, halved: a space of 0 gives 0.5, 20 gives 0.4 and 100 gives 0,
    // leaving nothing filled.
    c.columnFill = float(100 - table.integer(kColumnSpace).value) * 0.005f;
    c.rowFill = float(100 - table.integer(kRowSpace).value) * 0.005f;
    const double volume = table.number(kVolume).getCurrentValue(section) * 0.01;
    // The two strips have different scales, hence a factor for each: volume 100 gives 1/8192 for a
    // spectrum and 0.25 for a waveform.
    c.gain = float(spectrum ? volume / 8192.0 : volume * 0.25);
    return c;
}

std::vector<float> WaveImageInput::waveformStrip(const Media::AudioBuffer& audio)
{
    // Asks for one channel of 32-bit floats, 4 bytes per sample. The cast below relies on exactly
    // this layout.
    Media::RawAudioBuffer raw;
    raw.formatTag = Media::RawAudioBuffer::kFormatFloat;
    raw.bitsPerSample = 32;
    raw.channels = 1;
    raw.blockAlign = 4;
    audio.convertTo(raw);
    // Samples beyond kMaxStrip are cut off, not averaged in.
    const size_t count = std::min<size_t>(raw.samples, kMaxStrip);
    const auto* samples = reinterpret_cast<const float*>(raw.data.data());
    return std::vector<float>(samples, samples + count);
}

// The file's block of the frame (read, or only queued without out). A video walk leaves the
// section's audio rate unset; the reads place backwards windows by it, so it is the scene's.
void WaveImageInput::readFileAudio(std::unique_ptr<Media::AudioBuffer>* out, Render::RenderSection& section)
{
    // Works on a copy so that the caller's section keeps its own audio rate. A negative scene rate
    // becomes 0 instead of wrapping to a huge unsigned value.
    Render::RenderSection copy = section;
    if (copy.scene)
        copy.audioRate = uint32_t(std::max(copy.scene->audioRate, 0));
    readAudio(out, copy);
}

// The frame's sound: the file's block, or the scene's sound that the pre-input pass asked
// the audio worker for. A render that failed or was dropped has set its event with no
// samples, so the wait always ends.
std::shared_ptr<Media::AudioBuffer> WaveImageInput::readSound(Render::RenderSection& section)
{
    if (!getFilePath().empty()) {
        std::unique_ptr<Media::AudioBuffer> block;
        readFileAudio(&block, section);
        return block;
    }
    // Gives null both when nothing was queued and when the buffer is of another type; either way
    // the frame has no sound.
    auto buffer = std::dynamic_pointer_cast<Render::RenderAudioWorker::RenderingBuffer>(section.preInputBuffer);
    if (!buffer)
        return nullptr;
    // The sample count may be read only after the wait, since the worker fills the buffer
    // meanwhile.
    buffer->wait();
    if (buffer->getSamples() <= 0)
        return nullptr;
    // Shares ownership with the rendering buffer while pointing at its audio part, so the whole
    // buffer lives as long as the result is held.
    return std::shared_ptr<Media::AudioBuffer>(buffer, static_cast<Media::AudioBuffer*>(buffer.get()));
}

void WaveImageInput::preInputVideo(Render::RenderSection& section)
{
    if (!getFilePath().empty()) {
        readFileAudio(nullptr, section);
        return;
    }
    // Drops whatever an earlier pass left, so that a return below cannot make readSound pick up
    // another sound.
    section.preInputBuffer.reset();
    auto* render = Render::RenderService::get();
    if (!render || !section.scene)
        return;
    try {
        section.preInputBuffer = render->audioWorker().createRenderingBuffer(*section.scene, section.frame);
    } catch (const std::exception& e) {
        // A scene whose sound fails to render shows no sound; the picture goes on.
        System::Log::warn("Effect::WaveImageInput::preInputVideo", "scene sound not rendered: %s", e.what());
    }
}

void WaveImageInput::inputVideo(std::unique_ptr<Media::ResourceBuffer>& out, Render::RenderSection& section)
{
    // Cleared first and set only at the very end, so each early return, or an exception on the
    // way, leaves no picture.
    out.reset();
    std::shared_ptr<Media::AudioBuffer> sound = readSound(section);
    if (!sound || sound->getSamples() <= 0)
        return;
    const bool spectrum = table.check(kSpectrum).value;
    std::vector<float> strip = spectrum ? sound->getSpectrum(spectrumBands(section)) : waveformStrip(*sound);
    // The strip holds its own copy of the values, so the sound can be released before the drawing
    // starts.
    sound.reset();
    if (strip.empty())
        return;
    // Matters for a spectrum wider than the limit; a waveform was capped already. It must precede
    // makeConstants, which takes the column count from the strip's size.
    if (strip.size() > size_t(kMaxStrip))
        strip.resize(kMaxStrip);
    const Constants constants = makeConstants(section, spectrum, int32_t(strip.size()));
    if (constants.width <= 0 || constants.height <= 0)
        return;
    // One row with one float per pixel: 800 values make an 800 x 1 texture with a row of 3200
    // bytes.
    Media::ResourceBuffer data(0, 0, Platform::GpuFormat::kR32F);
    data.assignPixels(Platform::GpuFormat::kR32F, uint32_t(strip.size()), 1, strip.data(),
        uint32_t(strip.size() * sizeof(float)));
    auto picture = std::make_unique<Media::ResourceBuffer>(uint32_t(constants.width), uint32_t(constants.height));
    CommonResource& common = shaders();
    // The mirror check counts only while the spectrum is shown.
    Media::PixelShader& shader = !spectrum ? common.waveform
        : table.check(kMirror).value       ? common.mirroredSpectrum
                                           : common.spectrum;
    auto& context = Media::Direct3DService::Get().context();
    {
        // One buffer serves every instance: its contents are taken into the draw when it is
        // recorded, under the context's lock.
        auto lock = context.lock();
        common.copy = constants;
        common.constants.update(&common.copy);
        shader.drawFromResourceWithConstants(*picture, data, &common.constants,
            Shader::BlendStateList::shared()[Shader::BlendStateList::kCopy].createResource());
    }
    out = std::move(picture);
}

// ---------------------------------------------------------------------------------------
// Editing

std::u16string WaveImageInput::getDisplayName() const
{
    const std::u16string path = getFilePath();
    return path.empty() ? EffectBase::getDisplayName() : System::FileName::getFileName(path);
}

bool WaveImageInput::onRequest(const EffectRequest& request)
{
    switch (request.code) {
    case EffectRequest::kItemChanged: {
        const auto* item = reinterpret_cast<const EffectItem*>(request.argument);
        // Items are told apart by address. Only the speed and file rows are declared as notifying,
        // so whatever is not the speed is handled as the file.
        if (item == static_cast<const EffectItem*>(speedItem))
            return onSpeedChanged(request);
        return onFileChanged(request);
    }
    case EffectRequest::kSetFile: {
        const auto* path = reinterpret_cast<const std::u16string*>(request.argument);
        return path && setFilePath(request, *path);
    }
    case EffectRequest::kMadeFromObject:
    case EffectRequest::kStartMoved:
    case EffectRequest::kEndMoved:
        return adjustRangeToObject(request);
    case EffectRequest::kMediaInformation:
        return showInfo();
    default:
        return false;
    }
}

bool WaveImageInput::acceptsFile(const std::u16string& path) const
{
    auto* input = Plugin::InputService::get();
    // Decides by actually opening the file for sound, not by its extension; without an input
    // service no file is accepted.
    return input && input->openInputFile(path, kAudioMode) != nullptr;
}

const EffectKind WaveImageInput::kind{21, kName, &registerBuiltin<WaveImageInput>};

} // namespace Effect
