/*
 * Builds the one-line summary of an export, runs the save dialog that shows it, and ties a
 * writer's settings to the user's settings document. askSavePath hands this object to the dialog,
 * whose strip is filled by onInitDialog, laid out by onSize and brought up to date by onCommand.
 * bindSettings has to come before saveSettings, since it names the section and binds its values.
 */
#include "plugin/OutputPlugin.h"

#include <cmath>

#include "edit/EditService.h"
#include "dialog/DialogItem.h"
#include "dialog/FileDialog.h"
#include "system/Exception.h"
#include "system/ExceptionBox.h"
#include "system/FileName.h"
#include "system/Text.h"
#include "system/TranslateService.h"

namespace Plugin {

std::u16string translateMessage(const char16_t* text)
{
    if (Translate::TranslateService::isActive())
        if (auto* service = Translate::TranslateService::get())
            return service->translate(Translate::TranslateService::Message, text);
    return text;
}

OutputPlugin::OutputPlugin(std::u16string writerName, std::u16string writerFilter, uint32_t kindFlags)
    : name(std::move(writerName)), filter(std::move(writerFilter)), flags(kindFlags)
{
    // Reads the member, because writerName has been moved from by now.
    sectionName = "Output." + System::WideToUtf8(name);
}

// A writer that sets kFlagSetting has to override this: the button in its strip calls it.
void OutputPlugin::showSetting() { throw System::Exception::make("Plugin::OutputPlugin::showSetting", "not implement."); }

std::u16string OutputPlugin::getSettingText() const { return name; }

std::u16string OutputPlugin::getOutputInformation(const OutputFile::SceneInfo& scene) const
{
    if (!(flags & (kFlagVideo | kFlagAudio)))
        return {};
    std::u16string text = System::formatText("%dx%d / ", scene.width, scene.height);
    if (flags & kFlagStill)
        return text;
    if (flags & kFlagVideo)
        text += System::formatNumber(Edit::EditService::getFrameRateValue(scene.rate, scene.scale)) + u"fps / ";
    if (flags & kFlagAudio)
        text += System::formatNumber(scene.audioRate / 1000.0) + u"khz / ";
    // The length of the export range, as a job would take it.
    int32_t count = std::max(scene.lastFrame, 0) + 1;
    // The same clamping as in OutputFile's constructor; the two must change together, or the
    // dialog states a length the job does not write.
    const bool selection = scene.rangeStart >= 0 && scene.rangeEnd >= 0;
    if (selection) {
        const int32_t last = std::max(scene.lastFrame, 0);
        const int32_t start = std::clamp(scene.rangeStart, 0, last);
        count = std::max(std::clamp(scene.rangeEnd, 0, last) - start + 1, 0);
    }
    const double seconds = scene.rate > 0 ? double(count) * scene.scale / scene.rate : 0.0;
    // Rounded to whole hundredths before it is split, so that the rounding carries over: 59.999 s
    // becomes 6000 and prints as 01:00.00, not 00:60.00. 100 frames at 30 fps give 333, or
    // 00:03.33. Minutes are not split into hours.
    const int64_t hundredths = int64_t(std::floor(std::fabs(seconds) * 100.0 + 0.5));
    text += System::formatText("%s%02d:%02d.%02d", seconds < 0 ? "-" : "", int(hundredths / 6000),
        int(hundredths / 100 % 60), int(hundredths % 100));
    if (selection)
        text += u"(" + translateMessage(u"選択範囲") + u")";
    text += u" / ";
    return text;
}

std::u16string OutputPlugin::getOutputInformation() const
{
    auto scene = OutputFile::SceneInfo::current();
    return scene ? getOutputInformation(*scene) : std::u16string();
}

void OutputPlugin::bindSettings(int32_t registrationIndex)
{
    config.name = sectionName.c_str();
    orderKey = std::make_unique<System::Config::Int>(config, "order", &order, registrationIndex);
    loadSettings(config);
    config.load(System::Config::userDocument());
}

// OutputService calls this from its destructor, where an escaping exception would end the program.
void OutputPlugin::saveSettings()
{
    try {
        config.save(System::Config::userDocument());
    } catch (const std::exception&) {
        // Without a settings document there is nothing to write into.
    }
}

std::optional<std::u16string> OutputPlugin::askSavePath(bool defaultExtension, bool overwritePrompt)
{
    std::u16string path;
    if (!Dialog::showSaveFileDialog(path, filter, name, (flags & kFlagSetting) ? this : nullptr, defaultExtension,
            overwritePrompt ? uint32_t(Dialog::kOverwritePrompt) : 0u))
        return std::nullopt;
    return path;
}

void OutputPlugin::onInitDialog()
{
    if (!strip)
        return;
    summary()->setText(getOutputInformation() + getSettingText());
    settingButton()->setText(Dialog::dialogText(u"設定"));
    // Last, because the height of the summary depends on the text just set.
    onSize();
}

void OutputPlugin::onSize()
{
    if (!strip)
        return;
    const Platform::DialogRect ok = strip->okButton();
    // The summary ends 8 pixels left of the button; where the dialog is too narrow for it on
    // one line it goes on below, and the strip grows with it rather than cut the summary.
    const int width = std::max(ok.x - 8 - 8, 0);
    const int height = std::max(ok.height, summary()->heightForWidth(width));
    strip->setHeight(height + 16);
    // Leaves 8 pixels of margin above and below: with height 24 and a client height of 500, read
    // after the strip was resized, top is 468 and the row ends at 492.
    const int top = summary()->host().clientHeight() - (height + 16) + 8;
    settingButton()->setGeometry(ok.x, top, ok.width, ok.height);
    summary()->setGeometry(8, top, width, height);
}

void OutputPlugin::onCommand(int32_t id)
{
    if (id != kSettingButtonId)
        return;
    showSetting();
    // The settings just chosen, alone: what the user changed is what the strip now says.
    if (strip)
        summary()->setText(getSettingText());
}

} // namespace Plugin
