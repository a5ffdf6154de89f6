#pragma once
// The still-image writers: the frame at the scene's cursor as one PNG or JPEG file, and
// every frame of the export range as numbered PNG or JPEG files (shot000.png, shot001.png,
// ...), numbered from 0 at the start of the range. Each file is written under a temporary
// name beside its target and renamed when whole.
#include <cstdint>
#include <memory>
#include <string>

#include "plugin/OutputPlugin.h"

namespace Plugin {

class PngFileSave : public OutputPlugin {
public:
    PngFileSave();
    std::shared_ptr<OutputFile> createOutputFile(OutputFrameSource& source) override;
    void showSetting() override;
    std::u16string getSettingText() const override;
    void loadSettings(System::Config::Section& section) override;
    int32_t transparent = 1;
private:
    std::unique_ptr<System::Config::Int> transparentKey;
};

class JpgFileSave : public OutputPlugin {
public:
    JpgFileSave();
    std::shared_ptr<OutputFile> createOutputFile(OutputFrameSource& source) override;
    void showSetting() override;
    std::u16string getSettingText() const override;
    void loadSettings(System::Config::Section& section) override;
    int32_t quality = 90;
private:
    std::unique_ptr<System::Config::Int> qualityKey;
};

class SequentialFileSave : public OutputPlugin {
public:
    SequentialFileSave();
    std::shared_ptr<OutputFile> createOutputFile(OutputFrameSource& source) override;
    void showSetting() override;
    std::u16string getSettingText() const override;
    void loadSettings(System::Config::Section& section) override;
    int32_t transparent = 1;
    int32_t quality = 90;
private:
    std::unique_ptr<System::Config::Int> transparentKey;
    std::unique_ptr<System::Config::Int> qualityKey;
};

// One picture, the cursor frame: PNG (straight alpha with transparency, else opaque) or
// JPEG of a quality.
class StillImageSaveFile : public OutputFile {
public:
    enum Kind : int32_t { kPng = 1, kJpeg = 2 };
    StillImageSaveFile(const SceneInfo& scene, std::u16string path, OutputFrameSource& source, Kind kind,
        bool transparent, int32_t quality);
    // False when the frame could not be rendered (nothing is written).
    bool save() override;
private:
    Kind kind;
    bool transparent;
    int32_t quality;
};

class SequentialFileSaveFile : public OutputFile {
public:
    SequentialFileSaveFile(const SceneInfo& scene, std::u16string path, OutputFrameSource& source, bool transparent,
        int32_t quality);
    // Checks the extension (png or jpg) and asks before the first existing file would be
    // replaced; false when the dialog should ask again.
    bool prepare();
    // Several pictures are encoded at once while the next frames render; the files get
    // their names in order, and the progress counts the named ones. False when a frame
    // could not be rendered: the numbering stops there. A picture that cannot be encoded
    // or written throws its error; no file after it is named. A cancel ends with the
    // frames already taken.
    bool save() override;
    // The numbered files, not the name they are made from.
    void checkTargets() const override;
    // File i of the export.
    std::u16string fileName(int32_t i) const;
private:
    int32_t kind = 0;
    int32_t digits = 1;
    std::u16string prefix;
    std::u16string extension;
    bool transparent;
    int32_t quality;
};

} // namespace Plugin
