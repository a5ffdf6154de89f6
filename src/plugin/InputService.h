#pragma once
// The one door through which media files are opened. Readers register in order and each
// claims the extensions of its filter (or of its "ext" setting); a file goes to the readers
// of its extension, by "priority", and the first that opens it wins. Opened movies and
// sounds stay in a small cache of recently used files so that the caches' loaders do not
// reopen a file for every frame; still images are not kept.
//
// The open path is written here, in the header: the media caches below the plugin layer
// open files through it and reach the readers only through their virtual interface, so
// they need none of the readers' code. Construction, registration and the tables are in
// InputService.cpp.
#include <cstdint>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "plugin/InputFile.h"
#include "plugin/InputPlugin.h"
#include "system/Config.h"
#include "system/Exception.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/Service.h"
#include "system/Text.h"

namespace Plugin {

class InputService : public System::Service<InputService> {
public:
    static constexpr int32_t kVideo = 1;
    static constexpr int32_t kAudio = 2;
    static constexpr int32_t kMaxTrack = 50;

    // Binds the section "Input", registers the built-in readers and builds the tables.
    InputService();
    // Without the built-in readers: a service for the readers a caller registers itself.
    struct NoBuiltins {};
    explicit InputService(NoBuiltins);
    ~InputService();
    InputService(const InputService&) = delete;
    InputService& operator=(const InputService&) = delete;

    // Registers a reader made by create (its class name names it in the error box when
    // making it fails). Logs "register input plugin [name]", binds its settings; a failure
    // shows the error box and leaves the reader out. The tables are rebuilt by
    // updateExtTypeList.
    void registerPlugin(const char* className, const std::function<std::shared_ptr<InputPlugin>()>& create);
    // Sorts the readers by priority and rebuilds the extension tables and filter strings.
    void updateExtTypeList();
    // A new order and new extension texts (empty or the filter's own: the defaults), set
    // under the table lock so that no open reads a half-changed list; then the tables again.
    void applyOrder(const std::vector<std::pair<InputPlugin*, std::u16string>>& order);

    // The open file for the kind (kVideo or kAudio), from the open-file cache when it is
    // there; none for an empty path, any failure, or a file without that kind of stream.
    // Never throws.
    std::shared_ptr<InputFile> openInputFile(const std::u16string& path, int32_t kind)
    {
        if (path.empty())
            return nullptr;
        std::shared_ptr<InputFile> file;
        try {
            std::lock_guard lock(mutex);
            auto found = cacheIndex.find(path);
            if (found != cacheIndex.end()) {
                cache.splice(cache.begin(), cache, found->second);
                file = found->second->file;
            } else {
                file = openFile(path, kind);
                const InputFile::Info& info = file->getInfo();
                if (info.frameCount > 1 || (info.flags & InputFile::kFlagAudio))
                    insertCache(path, file);
            }
        } catch (const std::exception&) {
            return nullptr;
        }
        const int32_t flags = file ? file->getInfo().flags : 0;
        if ((kind == kVideo && (flags & InputFile::kFlagVideo)) || (kind == kAudio && (flags & InputFile::kFlagAudio)))
            return file;
        return nullptr;
    }

    std::shared_ptr<InputFile> openVideoOrAudioFile(const std::u16string& path)
    {
        if (auto file = openInputFile(path, kVideo))
            return file;
        return openInputFile(path, kAudio);
    }

    // The file opened by the readers of its extension, or an exception naming why not.
    // Callers hold the cache mutex (openInputFile), so opens are serialised.
    std::shared_ptr<InputFile> openFile(const std::u16string& path, int32_t kind) const
    {
        static const char* const kPlace = "Plugin::InputService::openFile";
        int32_t track = 0;
        const std::u16string file = splitTrackPrefix(path, track);
        const std::string note = System::WideToUtf8(file);
        System::Log::info(kPlace, "open media file [%s]:%d", note.c_str(), track);
        const auto& table = kind == kVideo ? videoTable : audioTable;
        const auto readers = table.find(System::FileName::getExtension(file));
        // Pictures are not kept open: one that fails is asked for again in every frame that
        // shows it, and is logged once.
        if (readers == table.end())
            throw System::Exception::makeOnce(note, kPlace, "not supported file.", note.c_str());
        std::shared_ptr<InputFile> opened;
        for (InputPlugin* reader : readers->second) {
            opened = reader->openFile(file, track);
            if (opened) {
                opened->setPlugin(reader);
                break;
            }
        }
        if (!opened)
            throw System::Exception::makeOnce(note, kPlace, "can not open file.", note.c_str());
        const int32_t flags = opened->getInfo().flags;
        if (kind == kVideo && !(flags & InputFile::kFlagVideo))
            throw System::Exception::make(kPlace, "file is no video.", note.c_str());
        if (kind != kVideo && !(flags & InputFile::kFlagAudio))
            throw System::Exception::make(kPlace, "file is no audio.", note.c_str());
        return opened;
    }

    // A path with a track prefix (":" and the character "0" + track) without it, and the
    // track; "invalid track index." for a prefix below "0", above track 50 or without its
    // character.
    static std::u16string splitTrackPrefix(const std::u16string& path, int32_t& track)
    {
        track = 0;
        if (path.empty() || path[0] != u':')
            return path;
        if (path.size() < 2 || path[1] < u'0' || path[1] - u'0' > kMaxTrack)
            throw System::Exception::make("Plugin::InputService::openFile", "invalid track index.",
                System::WideToUtf8(path).c_str());
        track = path[1] - u'0';
        return path.substr(2);
    }

    // Track t of a multi-track file: t = 0 is the file itself, 1..50 is ":" followed by
    // the character "0" + t and the file name.
    static std::u16string MakeMultiTrackFileName(const std::u16string& file, int32_t track)
    {
        if (track == 0)
            return file;
        if (track < 0 || track > kMaxTrack)
            throw System::Exception::make("Plugin::InputService::MakeMultiTrackFileName", "invalid track index");
        return std::u16string{u':', char16_t(u'0' + track)} + file;
    }

    // Drops every cached open file (their users keep what they hold).
    void clearFileCache()
    {
        std::lock_guard lock(mutex);
        cache.clear();
        cacheIndex.clear();
    }
    // Drops the least recently used files until at most FileHandleMax stay.
    void trimFileCache()
    {
        std::lock_guard lock(mutex);
        trimLocked();
    }
    int32_t getFileHandleMax() const { return fileHandleMax; }
    void setFileHandleMax(int32_t count)
    {
        std::lock_guard lock(mutex);
        fileHandleMax = count;
        trimLocked();
    }
    int32_t getCachedFileCount() const
    {
        std::lock_guard lock(mutex);
        return int32_t(cache.size());
    }

    // What the readers claim: lower-case extensions without the dot.
    bool isVideoExtension(const std::u16string& extension) const { return videoTable.count(extension) != 0; }
    bool isAudioExtension(const std::u16string& extension) const { return audioTable.count(extension) != 0; }
    bool isImageExtension(const std::u16string& extension) const { return imageTable.count(extension) != 0; }
    // The readers in priority order (after updateExtTypeList).
    const std::vector<std::shared_ptr<InputPlugin>>& getPluginList() const { return plugins; }
    // "VideoFile (*.avi;...)" and its patterns, as file dialogs take them; rebuilt in place.
    const std::u16string& getVideoFilter() const { return videoFilter; }
    const std::u16string& getAudioFilter() const { return audioFilter; }
    const std::u16string& getImageFilter() const { return imageFilter; }
    // Called after every rebuild of the tables (the effect items' filters follow them).
    void setTablesChanged(std::function<void()> callback) { tablesChanged = std::move(callback); }

private:
    using Table = std::unordered_map<std::u16string, std::vector<InputPlugin*>>;
    struct CacheEntry {
        int32_t weight;
        std::shared_ptr<InputFile> file;
        std::u16string key;
    };

    void registerBuiltins();

    void insertCache(const std::u16string& key, std::shared_ptr<InputFile> file)
    {
        auto found = cacheIndex.find(key);
        if (found != cacheIndex.end()) {
            cache.erase(found->second);
            cacheIndex.erase(found);
        }
        cache.push_front(CacheEntry{1, std::move(file), key});
        cacheIndex[key] = cache.begin();
        trimLocked();
    }
    void trimLocked()
    {
        while (!cache.empty() && int32_t(cache.size()) > fileHandleMax) {
            cacheIndex.erase(cache.back().key);
            cache.pop_back();
        }
    }

    // The "Input" section; the saver goes first and writes FileHandleMax back.
    int32_t fileHandleMax = 20;
    std::shared_ptr<System::IniFile> document;
    System::Config::Section config{"Input"};
    System::Config::Int fileHandleMaxValue{config, "FileHandleMax", &fileHandleMax, 20};
    std::unique_ptr<System::Config::SectionSaver> saver;

    std::vector<std::shared_ptr<InputPlugin>> plugins;
    int32_t registered = 0;
    Table videoTable;
    Table audioTable;
    Table imageTable;
    std::u16string videoFilter;
    std::u16string audioFilter;
    std::u16string imageFilter;
    std::function<void()> tablesChanged;

    mutable std::mutex mutex;
    std::list<CacheEntry> cache; // most recently used first
    std::unordered_map<std::u16string, std::list<CacheEntry>::iterator> cacheIndex;
};

} // namespace Plugin
