#pragma once
// The one door through which media files are opened. Readers register in order; the first
// that opens a name for the asked kind wins. Opened files are kept in a small cache of
// recently used files so that the caches' loaders do not reopen a file for every frame.
// The readers themselves (built-in readers, input plugins) register at start-up; the
// still-image reader is there by default (Cache::CacheService adds it).
#include <cstdint>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "plugin/InputFile.h"
#include "system/Exception.h"
#include "system/Service.h"

namespace Plugin {

class InputService : public System::Service<InputService> {
public:
    static constexpr int32_t kVideo = 1;
    static constexpr int32_t kAudio = 2;
    static constexpr int32_t kDefaultFileCacheCount = 16;

    // Opens a name for a kind, or gives none when this reader does not take it. May throw;
    // the service turns a throw into none.
    using Reader = std::function<std::shared_ptr<InputFile>(const std::u16string& name, int32_t kind)>;

    void addReader(Reader reader)
    {
        std::lock_guard lock(mutex);
        readers.push_back(std::move(reader));
    }
    bool hasReaders() const
    {
        std::lock_guard lock(mutex);
        return !readers.empty();
    }

    // The open file for the kind (kVideo or kAudio), from the open-file cache when it is
    // there; none for an empty name, a failure, or a file without that kind of stream.
    std::shared_ptr<InputFile> openInputFile(const std::u16string& name, int32_t kind)
    {
        if (name.empty())
            return nullptr;
        std::lock_guard lock(mutex);
        for (auto it = openFiles.begin(); it != openFiles.end(); ++it) {
            if (it->kind == kind && it->name == name) {
                openFiles.splice(openFiles.begin(), openFiles, it);
                return it->file;
            }
        }
        const int32_t wanted = kind == kAudio ? InputFile::kFlagAudio : InputFile::kFlagVideo;
        for (const Reader& reader : readers) {
            std::shared_ptr<InputFile> file;
            try {
                file = reader(name, kind);
            } catch (const std::exception&) {
                file = nullptr; // one reader's failure lets the next try
            }
            if (!file || !(file->getInfo().flags & wanted))
                continue;
            openFiles.push_front(OpenFile{name, kind, file});
            while (int32_t(openFiles.size()) > fileCacheCount)
                openFiles.pop_back();
            return file;
        }
        return nullptr;
    }

    std::shared_ptr<InputFile> openVideoOrAudioFile(const std::u16string& path)
    {
        if (auto file = openInputFile(path, kVideo))
            return file;
        return openInputFile(path, kAudio);
    }

    // Closes every cached open file (their users keep what they hold).
    void clearFileCache()
    {
        std::lock_guard lock(mutex);
        openFiles.clear();
    }

    void setFileCacheCount(int32_t count)
    {
        std::lock_guard lock(mutex);
        fileCacheCount = count < 1 ? 1 : count;
        while (int32_t(openFiles.size()) > fileCacheCount)
            openFiles.pop_back();
    }

    // Track t of a multi-track file: t = 0 is the file itself, 1..50 is ":" followed by
    // the character 48 + t and the file name. Throws "invalid track index" otherwise.
    static std::u16string MakeMultiTrackFileName(const std::u16string& file, int32_t track)
    {
        if (track == 0)
            return file;
        if (uint32_t(track) > 50)
            throw System::Exception::make("Plugin::InputService::MakeMultiTrackFileName", "invalid track index");
        std::u16string name{u':', char16_t(48 + track)};
        return name + file;
    }

private:
    struct OpenFile {
        std::u16string name;
        int32_t kind;
        std::shared_ptr<InputFile> file;
    };
    mutable std::mutex mutex;
    std::vector<Reader> readers;
    std::list<OpenFile> openFiles; // most recently used first
    int32_t fileCacheCount = kDefaultFileCacheCount;
};

} // namespace Plugin
