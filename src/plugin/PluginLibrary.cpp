/*
 * Loads plugin libraries, tracks which ones are loaded, and turns trouble in guarded calls into
 * exceptions. Each guarded call puts a CallFrame on a per-thread chain; program functions called
 * back by the plugin leave their failure in the top frame, and it is rethrown after the plugin
 * returns. A fault sets the library's disabled flag, which checkEnabled tests before later calls
 * and the destructor tests before unloading. load opens the file, hands over the logger,
 * initializes the plugin and only then lists the library for findByAddress.
 */
#include "plugin/PluginLibrary.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/os/SharedLibrary.h"
#include "platform/ui/MainThread.h"
#include "plugin/PluginLogger.h"
#include "system/EventPost.h"
#include "system/ExceptionBox.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/Text.h"
#include "tarvok2_plugin.h"

namespace Plugin {
namespace {

// Innermost guarded call of this thread, or null outside plugin code. Being per thread, it keeps a
// plugin's own threads from writing into a frame that belongs to another thread.
thread_local Detail::CallFrame* currentFrame = nullptr;

// Every library loaded now, so that a callback's address leads back to its library.
struct LoadedList {
    std::mutex mutex;
    // Weak, so the list never keeps a plugin loaded; expired entries are swept at the next
    // successful load.
    std::vector<std::weak_ptr<PluginLibrary>> libraries;
};

LoadedList& loadedList()
{
    static LoadedList list;
    return list;
}

} // namespace

namespace Detail {

CallScope::CallScope()
{
    // Calls nest when a plugin calls the program and that calls a plugin again. With frame A
    // active, the inner call links B to A; a failure kept meanwhile lands in B, and the destructor
    // makes A current again.
    frame.previous = currentFrame;
    currentFrame = &frame;
}

CallScope::~CallScope()
{
    currentFrame = frame.previous;
}

void CallScope::rethrowHostFailure()
{
    if (frame.hostFailure) {
        std::exception_ptr failure = std::move(frame.hostFailure);
        frame.hostFailure = nullptr;
        std::rethrow_exception(failure);
    }
}

void checkEnabled(PluginLibrary* owner, const char* call, const char* place)
{
    // Without a known owner there is no flag to test, so the call goes ahead.
    if (!owner || !owner->isDisabled())
        return;
    const std::string file = System::WideToUtf8(owner->fileName());
    System::Log::warn(place, "%s() skipped: the plugin is disabled after a fault [%s]", call, file.c_str());
    throw PluginDisabled(System::formatNarrow("%s() skipped: the plugin %s is disabled after a fault", call,
        file.c_str()));
}

void throwFault(const std::exception& structured, PluginLibrary* owner)
{
    // disable() is an atomic exchange, so if two threads fault in one library only one gets true,
    // and only that fault is logged here and shown later. With no owner each fault counts as the
    // first.
    const bool first = owner ? owner->disable() : true;
    if (first && owner)
        System::Log::error("Plugin::callPluginFunction", "plugin disabled for this session [%s]",
            System::WideToUtf8(owner->fileName()).c_str());
    throw PluginFault(std::runtime_error(structured.what()), first);
}

void throwEmptyFunction(const char* call, const char* place, const std::u16string& label)
{
    throw System::Exception::makeFormat(place, "bad function call", "%s() [%s]", call,
        System::WideToUtf8(label).c_str());
}

bool insidePluginCall() noexcept
{
    return currentFrame != nullptr;
}

void keepHostFailure(const char* place, std::exception_ptr failure) noexcept
{
    try {
        if (currentFrame) {
            // Only the first failure of a guarded call is kept. If a plugin ignores a failed
            // program function and calls a second that fails too, the caller still sees the first,
            // which is nearer the cause.
            if (!currentFrame->hostFailure)
                currentFrame->hostFailure = std::move(failure);
            return;
        }
        // Called from a plugin's own thread: nobody waits for the failure but the log.
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            System::Log::error(place, "failed outside a plugin call: %s", e.what());
        } catch (...) {
            System::Log::error(place, "failed outside a plugin call");
        }
    } catch (...) {
    }
}

} // namespace Detail

void callPluginCleanup(void (*function)(), const char* place)
{
    // The unload step names no plugin: its exception carries no label.
    System::Exception::guardCall("(void (*)())uninitializeProc", place, [function] { function(); });
}

std::u16string copyPluginText(const char16_t* text, const char* place, const std::u16string& label,
    PluginLibrary* owner, size_t limit)
{
    std::u16string out;
    if (!text)
        return out;
    // Measuring and copying both read plugin memory, so both run under the guard. The limit is
    // tested before the character is read: with 4096, an unterminated text is cut after 4096
    // characters and text[4096] is never touched.
    callPluginFunction(
        [&] {
            size_t n = 0;
            while (n < limit && text[n])
                ++n;
            out.assign(text, n);
        },
        "memcpy", place, label, owner);
    return out;
}

void copyPluginRecord(void* target, const void* source, size_t size, const char* place,
    const std::u16string& label, PluginLibrary* owner)
{
    callPluginFunction([&] { std::memcpy(target, source, size); }, "memcpy", place, label, owner);
}

void reportPluginFailure(const std::exception& failure, const std::u16string& prefix)
{
    // A skipped call and a repeated fault stay silent here, so a plugin called again and again
    // after its fault does not open a box each time. Other exceptions are shown every time.
    if (dynamic_cast<const PluginDisabled*>(&failure))
        return;
    if (const auto* fault = dynamic_cast<const PluginFault*>(&failure); fault && !fault->firstFault)
        return;
    const std::u16string text = prefix + System::Utf8ToWide(failure.what());
    if (Platform::isMainThread())
        System::showErrorBox(text);
    else
        Event::postError(text);
}

// --- the library ---

PluginLibrary::PluginLibrary(std::u16string path, const char* unloadPlace)
    : libraryPath(std::move(path)),
      libraryFileName(System::FileName::getFileName(libraryPath)),
      nativePath(System::WideToUtf8(libraryPath)),
      unloadPlace(unloadPlace)
{
}

std::shared_ptr<PluginLibrary> PluginLibrary::load(const TrustedFile& file, const char* place,
    const char* unloadPlace)
{
    const std::u16string& path = file.path;
    System::Log::info(place, "LoadLibrary: %s", System::WideToUtf8(path).c_str());
    if (!file)
        throw System::Exception::make(place, "LoadLibrary() failed.", "the file was not accepted by the trust list");
    std::shared_ptr<PluginLibrary> self(new PluginLibrary(path, unloadPlace));
    self->heldFile = file.file;
    std::string error;
    self->library = Platform::openLibraryAs(file.file->openName(), self->nativePath, error);
    if (!self->library)
        throw System::Exception::make(place, "LoadLibrary() failed.", error.c_str());

    // Until both steps are done a failure only closes the library again: the plugin was
    // never told it is in use.
    struct CloseOnFailure {
        // Declared after self, so it runs before self is destroyed. Clearing the library pointer
        // makes the destructor of PluginLibrary return at once, so UninitializePlugin is not
        // called for a plugin whose start-up did not finish.
        PluginLibrary& library;
        bool done = false;
        ~CloseOnFailure()
        {
            if (done)
                return;
            std::string ignored;
            Platform::closeLibrary(library.library, ignored);
            library.library = nullptr;
            library.releaseHeldFile();
        }
    } closeOnFailure{*self};

    // Both start-up functions are optional. The logger goes first, so the plugin already has it
    // while InitializePlugin runs.
    if (auto* initializeLogger = reinterpret_cast<void (*)(LOG_HANDLE*)>(self->symbol("InitializeLogger"))) {
        LOG_HANDLE* logger = LogHandleList::createLogHandle(path);
        callPluginFunction([&] { initializeLogger(logger); }, "(void (*)(LOG_HANDLE*))initializeLoggerProc", place,
            path, self.get());
    }
    if (auto* initialize = reinterpret_cast<bool (*)(uint32_t)>(self->symbol("InitializePlugin"))) {
        const bool accepted = callPluginFunction([&] { return initialize(TARVOK2_HOST_VERSION); },
            "(bool (*)(DWORD))initializeProc", place, path, self.get());
        // A false result is a refusal by the plugin, and the throw lets closeOnFailure close the
        // library.
        if (!accepted)
            throw System::Exception::makeFormat(place, "initialize plugin failed", "Plugin: %s",
                System::WideToUtf8(path).c_str());
    }
    closeOnFailure.done = true;

    auto& list = loadedList();
    // Listed only now, so findByAddress does not find a library while its own start-up functions
    // run.
    std::lock_guard lock(list.mutex);
    std::erase_if(list.libraries, [](const std::weak_ptr<PluginLibrary>& p) { return p.expired(); });
    list.libraries.push_back(self);
    return self;
}

void PluginLibrary::releaseHeldFile()
{
    // The file must stay held while its code may still be mapped: either this object failed or
    // declined to close it, or the loader still reports it loaded after a close. Such files move
    // to a list that is allocated once and never freed, so they stay held until the process ends.
    if (heldFile && (library || Platform::isLibraryLoaded(heldFile->openName()))) {
        static std::mutex mutex;
        static auto* kept = new std::vector<std::shared_ptr<Platform::HeldFile>>();
        std::lock_guard lock(mutex);
        kept->push_back(std::move(heldFile));
    }
    heldFile.reset();
}

PluginLibrary::~PluginLibrary()
{
    // Null when opening failed or closeOnFailure has already closed the library.
    if (!library)
        return;
    if (isDisabled()) {
        // Its code is left mapped: a thread of its own may still be running in it.
        System::Log::warn(unloadPlace, "plugin left loaded after a fault [%s]", nativePath.c_str());
        releaseHeldFile();
        return;
    }
    try {
        if (auto* uninitialize = reinterpret_cast<void (*)()>(symbol("UninitializePlugin")))
            callPluginCleanup(uninitialize, unloadPlace);
    } catch (const std::exception&) {
        // Logged by the exception builder; the library is closed all the same.
    }
    std::string error;
    // The pointer is cleared only on success. After a failed close it stays set, which makes
    // releaseHeldFile keep the file.
    if (Platform::closeLibrary(library, error))
        library = nullptr;
    else
        System::Exception::make(unloadPlace, "FreeLibrary() failed.", error.c_str());
    releaseHeldFile();
}

void* PluginLibrary::symbol(const char* name) const
{
    return Platform::findSymbol(library, name);
}

void* PluginLibrary::requireSymbol(const char* name, const char* place) const
{
    void* found = symbol(name);
    if (!found)
        throw System::Exception::makeFormat(place, "GetProcAddress() failed.", "%s [%s]", name, nativePath.c_str());
    return found;
}

void PluginLibrary::refuseNullTable(const char* place) const
{
    throw System::Exception::makeFormat(place, "plugin table not returned", "Plugin: %s", nativePath.c_str());
}

std::shared_ptr<PluginLibrary> PluginLibrary::findByAddress(const void* address)
{
    // Matches the path of the module containing the address against the path each library was
    // opened under. The result is a strong reference, so the library cannot be unloaded while the
    // caller holds it.
    const std::string path = Platform::modulePathOf(address);
    if (path.empty())
        return nullptr;
    auto& list = loadedList();
    std::lock_guard lock(list.mutex);
    for (const auto& weak : list.libraries)
        if (auto library = weak.lock(); library && library->nativePath == path)
            return library;
    return nullptr;
}

} // namespace Plugin
