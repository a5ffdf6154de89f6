#include "plugin/ImageFileWriter.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>

#include "media/ImageService.h"
#include "media/PixelFormat.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/SaveFileDialog.h"
#include "system/ExceptionBox.h"
#include "system/File.h"
#include "system/FileName.h"
#include "system/Text.h"
#include "system/WorkerGroup.h"

namespace Plugin {
namespace {

std::u16string pngSettingText(int32_t transparent)
{
    return translateMessage(transparent ? u"PNGファイル(透過付き)" : u"PNGファイル(透過無し)");
}

std::u16string qualityText(int32_t quality) { return translateMessage(u"JPEG品質") + System::formatText(":%d", quality); }

// The frame in the form its file takes; none when it could not be rendered. The image
// writer takes straight alpha, so a transparent PNG frame is asked in that form.
std::shared_ptr<Media::ImageBuffer> framePicture(OutputFile& job, int32_t frame, StillImageSaveFile::Kind kind,
    bool transparent)
{
    if (kind == StillImageSaveFile::kPng && transparent)
        return job.getVideoFrame(frame, Media::PixelFormat::kBGRA8, 1);
    return job.getVideoFrame(frame, Media::PixelFormat::kBGRX8, 0);
}

// A numbered export writes its PNG files compressed for speed: hundreds of frames wait on
// them, where one picture is kept as small as the default writer makes it.
std::string encodePicture(const std::u16string& path, const Media::ImageBuffer& image, StillImageSaveFile::Kind kind,
    int32_t quality, bool numbered = false)
{
    using Container = Media::ImageService::Container;
    if (kind == StillImageSaveFile::kPng)
        return Media::ImageService::Get().encodeImage(path, image, numbered ? Container::PngQuick : Container::Png);
    return Media::ImageService::Get().encodeImage(path, image, Media::ImageService::Container::Jpeg, quality);
}

// The file under a temporary name beside its target, its bytes on their way to the disk;
// commit() gives it its name, and dropping it uncommitted removes it.
std::unique_ptr<System::File> writeUncommitted(const std::u16string& path, const std::string& bytes)
{
    auto file = std::make_unique<System::File>();
    file->open(path, System::File::kWrite);
    file->write(bytes);
    file->startWriteback(0, int64_t(bytes.size()));
    return file;
}

// Numbered files on their way, oldest first: each is encoded and written under a temporary
// name on an encoder thread, and named on the output worker in the order of the numbers, so
// the files appear one after the other as a single thread would write them. A failure
// names no file after the last one before it.
class NumberedFiles {
public:
    NumberedFiles() : encoders("ImageEncoder", Worker::WorkerGroup::defaultCount()) {}
    ~NumberedFiles()
    {
        // Files still unnamed (after a failure) are removed with their slots, once the
        // encoders have let go of them.
        encoders.stop();
    }

    // One frame more fits while every encoder has one and one waits.
    bool full() const { return queue.size() > encoders.size(); }
    bool empty() const { return queue.empty(); }

    void add(std::u16string path, std::shared_ptr<Media::ImageBuffer> image, StillImageSaveFile::Kind kind,
        int32_t quality)
    {
        auto slot = std::make_shared<Slot>();
        queue.push_back(slot);
        encoders.addTask([this, slot, path = std::move(path), image = std::move(image), kind, quality]() mutable {
            std::unique_ptr<System::File> file;
            std::exception_ptr error;
            try {
                const std::string bytes = encodePicture(path, *image, kind, quality, true);
                image.reset(); // the frame's memory goes back while the bytes are written
                file = writeUncommitted(path, bytes);
            } catch (...) {
                error = std::current_exception();
            }
            {
                std::lock_guard lock(mutex);
                slot->file = std::move(file);
                slot->error = error;
                slot->finished = true;
            }
            changed.notify_all();
        });
    }

    // Names the oldest file once it is written (waiting for it when asked to); false when
    // it is not finished yet. A failed file throws its error.
    bool commitOldest(bool wait)
    {
        std::shared_ptr<Slot> oldest = queue.front();
        {
            std::unique_lock lock(mutex);
            if (!oldest->finished && !wait)
                return false;
            changed.wait(lock, [&] { return oldest->finished; });
        }
        queue.pop_front();
        if (oldest->error)
            std::rethrow_exception(oldest->error);
        oldest->file->commit();
        return true;
    }

private:
    struct Slot {
        bool finished = false;
        std::exception_ptr error;
        std::unique_ptr<System::File> file;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::shared_ptr<Slot>> queue;
    Worker::WorkerGroup encoders; // last: stopped before the slots and the lock go
};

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
    const auto image = framePicture(*this, frame, kind, transparent);
    if (!image)
        return false;
    System::File::writeAtomically(path, encodePicture(path, *image, kind, quality));
    setProgress(1, 1);
    return true;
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

void SequentialFileSaveFile::checkTargets() const
{
    for (int32_t i = 0; i < getFrameCount(); ++i)
        System::File::checkWriteTarget(fileName(i));
}

std::u16string SequentialFileSaveFile::fileName(int32_t i) const
{
    return prefix + System::formatText("%0*d.", int(digits), int(i)) + extension;
}

bool SequentialFileSaveFile::save()
{
    const int32_t count = getFrameCount();
    const auto type = StillImageSaveFile::Kind(kind);
    NumberedFiles files;
    setVideoPrefetchDepth(kWriterDepth);
    int32_t next = 0;
    int32_t written = 0;
    bool missing = false;
    setProgress(0, count);
    for (;;) {
        // Finished files get their names first, so the progress shows only named files.
        while (!files.empty() && files.commitOldest(false))
            setProgress(++written, count);
        if (!missing && next < count && !isAborted() && !files.full()) {
            auto image = framePicture(*this, getStartFrame() + next, type, transparent);
            if (!image) {
                missing = true; // the numbering stops before the frame that is not there
                continue;
            }
            files.add(fileName(next), std::move(image), type, quality);
            ++next;
            continue;
        }
        if (files.empty())
            break;
        files.commitOldest(true);
        setProgress(++written, count);
    }
    return !missing;
}

} // namespace Plugin
