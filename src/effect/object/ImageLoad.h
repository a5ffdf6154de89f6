#pragma once
// A still image file, or one picture of a numbered image sequence: files whose names differ
// only in a run of digits before the extension. The picture comes from the VRAM and image
// caches; this effect chooses the file for each frame.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <map>
#include <vector>

#include "cache/CacheService.h"
#include "effect/BuiltinEffect.h"

namespace Effect {

class ImageLoad : public BuiltinEffect<ImageLoad>, public Cache::CacheInstance {
public:
    ImageLoad();
    static const EffectKind kind;

    // A path split around the digits before its extension: "/a/img0050.png" is "/a/img",
    // "0050" and ".png". None for a path without such digits.
    struct NumberedName {
        std::u16string prefix;
        std::u16string digits;
        std::u16string suffix;
    };
    static std::optional<NumberedName> splitNumberedName(const std::u16string& path);

    void inputVideo(std::unique_ptr<Media::ResourceBuffer>& out, Render::RenderSection& section) override;
    void preInputVideo(Render::RenderSection& section) override;
    std::u16string getDisplayName() const override;
    bool onRequest(const EffectRequest& request) override;
    bool acceptsFile(const std::u16string& path) const override;
    void updateItemStates() override;

    // The file shown at the section's frame: the chosen file, or with "連番ファイル" on the
    // member of its sequence for the frame.
    std::u16string getSequenceFileName(const Render::RenderSection& section);
    // The members of the sequence the next frames show, nearest first, at most count; none
    // while "表示番号" picks the image.
    std::vector<std::u16string> getFollowingFileNames(const Render::RenderSection& section, size_t count);
    // Shows the file's size and reader at the pointer; false for an empty path.
    bool showInfo() const;
    // The tooltip text of showInfo.
    std::u16string infoText() const;

private:
    // Fills the sequence fields from the path and its folder; the caller holds tableMutex.
    void buildSequenceTable();
    const std::u16string& path() const;
    bool sequenceOn() const;
    // Whether "表示番号" picks the image instead of following the frame.
    bool numberPicked() const;

    // The video and audio workers may ask for the file at once; requests come from the
    // main thread while no render runs.
    std::mutex tableMutex;
    std::u16string prefix;
    std::u16string suffix;
    // Number to its digits as they stand in the file's name (leading zeros kept); ordered,
    // so the nearest lower member of a sparse sequence is one lookup away.
    std::map<int32_t, std::u16string> numbers;
    int32_t lowest = 0;
    int32_t highest = 0;
    bool tableBuilt = false;
};

} // namespace Effect
