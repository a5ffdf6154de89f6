#include "plugin/ImageFileWriter.h"

#include <algorithm>
#include <string>

#include "media/ImageService.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/SaveFileDialog.h"
#include "system/ExceptionBox.h"
#include "system/File.h"
#include "system/FileName.h"
#include "system/Text.h"

namespace Plugin {
namespace {

std::u16string pngSettingText(int32_t transparent)
{
    return translateMessage(transparent ? u"PNGファイル(透過付き)" : u"PNGファイル(透過無し)");
}

std::u16string qualityText(int32_t quality) { return translateMessage(u"JPEG品質") + System::formatText(":%d", quality); }

// Writes one frame; false when it could not be rendered.
bool saveImage(OutputFile& job, int32_t frame, const std::u16string& path, StillImageSaveFile::Kind kind,
    bool transparent, int32_t quality)
{
    const Media::ImageService& images = Media::ImageService::Get();
    if (kind == StillImageSaveFile::kPng) {
        // The image writer takes straight alpha, so the frame is asked in that form.
        const int32_t format = transparent ? 87 : 88;
        auto image = job.getVideoFrame(frame, format, transparent ? 1 : 0);
        if (!image)
            return false;
        images.saveToFile(path, image->data(), image->width(), image->height(), image->pitch(), format,
            Media::ImageService::Container::Png);
        return true;
    }
    auto image = job.getVideoFrame(frame, 88, 0);
    if (!image)
        return false;
    images.setImageQuality(*image, path, quality);
    return true;
}

} // namespace

// ---- PNG

PngFileSave::PngFileSave()
    : OutputPlugin(u"PNGファイル出力", System::FileName::makeFilterString(u"PNG File (*.png)\0*.png\0\0"),
          kFlagVideo | kFlagSetting | kFlagStill)
{
}

void PngFileSave::loadSettings(System::Config::Section& section)
{
    transparentKey = std::make_unique<System::Config::Int>(section, "transparent", &transparent, 1);
}

std::shared_ptr<OutputFile> PngFileSave::createOutputFile(OutputFrameSource& source)
{
    auto path = askSavePath(true, true);
    auto scene = path ? OutputFile::SceneInfo::current() : std::nullopt;
    if (!scene)
        return nullptr;
    return std::make_shared<StillImageSaveFile>(*scene, *path, source, StillImageSaveFile::kPng, transparent != 0,
        0);
}

void PngFileSave::showSetting()
{
    const int chosen = Platform::showChoiceMenu({pngSettingText(1), pngSettingText(0)}, transparent ? 0 : 1);
    if (chosen >= 0)
        transparent = chosen == 0 ? 1 : 0;
}

std::u16string PngFileSave::getSettingText() const { return pngSettingText(transparent); }

// ---- JPEG

JpgFileSave::JpgFileSave()
    : OutputPlugin(u"JPEGファイル出力",
          System::FileName::makeFilterString(u"JPEG File (*.jpg;*.jpeg)\0*.jpg;*.jpeg\0\0"),
          kFlagVideo | kFlagSetting | kFlagStill)
{
}

void JpgFileSave::loadSettings(System::Config::Section& section)
{
    qualityKey = std::make_unique<System::Config::Int>(section, "quality", &quality, 90);
}

std::shared_ptr<OutputFile> JpgFileSave::createOutputFile(OutputFrameSource& source)
{
    auto path = askSavePath(true, true);
    auto scene = path ? OutputFile::SceneInfo::current() : std::nullopt;
    if (!scene)
        return nullptr;
    return std::make_shared<StillImageSaveFile>(*scene, *path, source, StillImageSaveFile::kJpeg, false, quality);
}

void JpgFileSave::showSetting()
{
    std::vector<Platform::SettingRow> rows(1);
    rows[0].label = translateMessage(u"JPEG品質");
    rows[0].value = std::clamp(quality, 1, 100);
    rows[0].minimum = 1;
    rows[0].maximum = 100;
    if (Platform::showSettingRows(name, rows))
        quality = rows[0].value;
}

std::u16string JpgFileSave::getSettingText() const { return qualityText(quality); }

// ---- numbered

SequentialFileSave::SequentialFileSave()
    : OutputPlugin(u"連番ファイル出力", System::FileName::makeFilterString(u"Imaeg File (*.png;*.jpg)\0*.png;*.jpg\0\0"),
          kFlagVideo | kFlagSetting)
{
}

void SequentialFileSave::loadSettings(System::Config::Section& section)
{
    transparentKey = std::make_unique<System::Config::Int>(section, "transparent", &transparent, 1);
    qualityKey = std::make_unique<System::Config::Int>(section, "quality", &quality, 90);
}

std::shared_ptr<OutputFile> SequentialFileSave::createOutputFile(OutputFrameSource& source)
{
    for (;;) {
        auto path = askSavePath(false, false);
        auto scene = path ? OutputFile::SceneInfo::current() : std::nullopt;
        if (!scene)
            return nullptr;
        auto job = std::make_shared<SequentialFileSaveFile>(*scene, *path, source, transparent != 0, quality);
        if (job->prepare())
            return job;
    }
}

void SequentialFileSave::showSetting()
{
    std::vector<Platform::SettingRow> rows(2);
    rows[0].label = translateMessage(u"PNG透明色");
    rows[0].choices = {translateMessage(u"なし"), translateMessage(u"あり")};
    rows[0].value = transparent ? 1 : 0;
    rows[1].label = translateMessage(u"JPEG品質");
    rows[1].value = std::clamp(quality, 1, 100);
    rows[1].minimum = 1;
    rows[1].maximum = 100;
    if (!Platform::showSettingRows(name, rows))
        return;
    transparent = rows[0].value;
    quality = rows[1].value;
}

std::u16string SequentialFileSave::getSettingText() const
{
    return translateMessage(u"PNG透明色") + translateMessage(transparent ? u"あり" : u"なし") + u" / " +
           qualityText(quality);
}

// ---- jobs

StillImageSaveFile::StillImageSaveFile(const SceneInfo& scene, std::u16string outputPath, OutputFrameSource& source,
    Kind imageKind, bool withAlpha, int32_t jpegQuality)
    : OutputFile(scene, std::move(outputPath), false, source), kind(imageKind), transparent(withAlpha),
      quality(jpegQuality)
{
}

bool StillImageSaveFile::save()
{
    const int32_t frame = std::clamp(getScene().cursorFrame, 0, getLastFrame());
    setProgress(0, 1);
    const bool written = saveImage(*this, frame, path, kind, transparent, quality);
    setProgress(written ? 1 : 0, 1);
    return written;
}

SequentialFileSaveFile::SequentialFileSaveFile(const SceneInfo& scene, std::u16string outputPath,
    OutputFrameSource& source, bool withAlpha, int32_t jpegQuality)
    : OutputFile(scene, std::move(outputPath), true, source), transparent(withAlpha), quality(jpegQuality)
{
}

bool SequentialFileSaveFile::prepare()
{
    const std::u16string type = System::FileName::getExtension(path);
    if (type == u"png") {
        kind = StillImageSaveFile::kPng;
    } else if (type == u"jpg") {
        kind = StillImageSaveFile::kJpeg;
    } else {
        Platform::showMessageBox(System::kProductTitle, translateMessage(u"対応していないファイル拡張子です"),
            Platform::MessageIcon::Warning);
        return false;
    }
    digits = int32_t(std::to_string(std::max(getFrameCount(), 1)).size());
    const std::u16string expanded = System::FileName::expand(path);
    const size_t dot = expanded.rfind(u'.');
    const size_t separator = expanded.find_last_of(u"/\\");
    if (dot == std::u16string::npos || (separator != std::u16string::npos && separator > dot)) {
        prefix = expanded;
        extension.clear();
    } else {
        prefix = expanded.substr(0, dot);
        extension = expanded.substr(dot + 1);
    }
    for (int32_t i = 0; i < getFrameCount() && !isAborted(); ++i) {
        if (!System::File::exists(fileName(i)))
            continue;
        return Platform::showMessageBox(System::kProductTitle,
                   translateMessage(u"同名のファイルが存在しています\n上書きしますか？"), Platform::MessageIcon::Warning,
                   Platform::MessageButtons::OkCancel, Platform::MessageResult::Ok) == Platform::MessageResult::Ok;
    }
    return true;
}

std::u16string SequentialFileSaveFile::fileName(int32_t i) const
{
    return prefix + System::formatText("%0*d.", int(digits), int(i)) + extension;
}

bool SequentialFileSaveFile::save()
{
    const int32_t count = getFrameCount();
    for (int32_t i = 0; i < count && !isAborted(); ++i) {
        setProgress(i, count);
        if (!saveImage(*this, getStartFrame() + i, fileName(i), StillImageSaveFile::Kind(kind), transparent, quality))
            return false;
    }
    setProgress(count, count);
    return true;
}

} // namespace Plugin
