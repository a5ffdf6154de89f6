#pragma once
// Stand-in media for the cache tests: an audio file whose sample i is i (left) and -i
// (right), or a mono one, and a movie whose frame f is a 1 x 1 image of f; opened through
// the real input service, which counts the opens.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "plugin/InputService.h"
#include "system/Config.h"
#include "system/FileName.h"

namespace CacheTest {

struct FakeMedia {
    int32_t sampleRate = 0; // 0: no audio
    int64_t sampleCount = 0;
    int32_t channels = 2;
    int32_t frames = 0;     // 0: no video
    int32_t rate = 30;
    int32_t scale = 1;
};

class FakeFile : public Plugin::InputFile {
public:
    explicit FakeFile(const FakeMedia& media) : media(media)
    {
        info.flags = (media.sampleRate ? kFlagAudio : 0) | (media.frames ? kFlagVideo : 0);
        info.sampleRate = media.sampleRate;
        info.sampleCount = media.sampleCount;
        info.channels = media.channels;
        info.frameCount = media.frames;
        info.rate = media.rate;
        info.scale = media.scale;
        info.width = info.height = 1;
    }
    std::shared_ptr<Media::ImageBuffer> readVideo(int32_t frame) override
    {
        ++videoReads;
        if (beforeVideoRead)
            beforeVideoRead();
        if (frame < 0 || frame >= media.frames)
            return nullptr;
        auto image = Media::ImageBuffer::makeShared(28, 1, 1);
        image->data()[0] = uint8_t(frame);
        return image;
    }
    std::shared_ptr<Media::AudioBlockBuffer> readAudio(int32_t block) override
    {
        ++audioReads;
        const int64_t first = int64_t(block) * media.sampleRate;
        if (block < 0 || first >= media.sampleCount)
            return nullptr;
        const int64_t n = std::min<int64_t>(media.sampleRate, media.sampleCount - first);
        std::vector<float> interleaved;
        for (int64_t i = 0; i < n; ++i) {
            interleaved.push_back(float(first + i));
            if (media.channels == 2)
                interleaved.push_back(-float(first + i));
        }
        return std::make_shared<Media::AudioBlockBuffer>(interleaved.data(),
            uint32_t(interleaved.size() * sizeof(float)), 3, 32, uint32_t(media.channels));
    }
    static inline std::function<void()> beforeVideoRead; // set while no read runs
    static inline std::atomic<int> videoReads{0};
    static inline std::atomic<int> audioReads{0};
private:
    const FakeMedia media;
};

// A reader of the fake files, claiming avi and wav.
class FakePlugin : public Plugin::InputPlugin {
public:
    explicit FakePlugin(std::function<std::shared_ptr<Plugin::InputFile>(const std::u16string&)> open)
        : InputPlugin(u"Fake Reader", System::FileName::makeFilterString(u"Fake\0*.avi;*.wav\0"), kKindVideo | kKindAudio),
          open(std::move(open)) {}
    // Every fake file has one track.
    std::shared_ptr<Plugin::InputFile> openFile(const std::u16string& path, int32_t track) override
    {
        return track == 0 ? open(path) : nullptr;
    }
private:
    std::function<std::shared_ptr<Plugin::InputFile>(const std::u16string&)> open;
};

// The real input service with the fake files' reader after the built-in ones, while it lives.
struct FakeReaders {
    FakeReaders()
    {
        Plugin::InputService::acquire();
        Plugin::InputService::get()->registerPlugin("FakePlugin", [this] {
            return std::make_shared<FakePlugin>([this](const std::u16string& name) -> std::shared_ptr<Plugin::InputFile> {
                ++opens;
                auto found = files.find(name);
                return found == files.end() ? nullptr : std::make_shared<FakeFile>(found->second);
            });
        });
        Plugin::InputService::get()->updateExtTypeList();
        FakeFile::videoReads = 0;
        FakeFile::audioReads = 0;
    }
    ~FakeReaders() { Plugin::InputService::release(); }
    FakeReaders(const FakeReaders&) = delete;
    FakeReaders& operator=(const FakeReaders&) = delete;
    std::map<std::u16string, FakeMedia> files;
    std::atomic<int> opens{0};
};

// The user settings document and the fake readers.
class Fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        user = System::Config::acquireUserDocument();
        readers = std::make_unique<FakeReaders>();
    }
    void TearDown() override
    {
        readers.reset();
        user.reset();
    }
    std::shared_ptr<System::IniFile> user;
    std::unique_ptr<FakeReaders> readers;
};

} // namespace CacheTest
