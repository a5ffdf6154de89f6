/*
 * Builds the service's state in a fixed order: the "Input" section is loaded, readers are
 * registered with their running index as default priority, and updateExtTypeList then sorts them
 * and maps each extension to the readers that claim it. openFile walks those lists in order, so a
 * lower priority number is asked first. The tables hold plain pointers into the reader list, which
 * owns the readers, and one mutex guards rebuilding, reordering and the file cache.
 */
#include "plugin/InputService.h"

#include <algorithm>

#include "plugin/AviFileReader.h"
#include "plugin/ExternalInputPlugin.h"
#include "plugin/ImageFileReader.h"
#include "plugin/PluginKinds.h"
#include "plugin/WaveFileReader.h"
#include "plugin/WindowsImageReader.h"
#include "system/ExceptionBox.h"

namespace Plugin {

namespace {

// label (*.a;*.b), NUL, *.a;*.b, NUL: one pair of a file dialog's filter.
std::u16string makeTableFilter(const char16_t* label, const std::vector<std::u16string>& extensions)
{
    std::u16string patterns;
    for (const std::u16string& extension : extensions)
        patterns += (patterns.empty() ? u"*." : u";*.") + extension;
    std::u16string filter = label;
    filter += u" (" + patterns + u")";
    // Appended as a single character, because a string literal holding only a NUL would add
    // nothing.
    filter += u'\0';
    filter += patterns;
    filter += u'\0';
    return filter;
}

} // namespace

InputService::InputService() : InputService(NoBuiltins{})
{
    registerBuiltins();
    updateExtTypeList();
}

InputService::InputService(NoBuiltins)
{
    document = System::Config::acquireUserDocument();
    config.load(*document);
    saver = std::make_unique<System::Config::SectionSaver>(config, *document);
}

InputService::~InputService()
{
    // Cached files carry a plain pointer to their reader, so the cache lets go of them before the
    // readers are released.
    clearFileCache();
    plugins.clear(); // each reader writes its own section back
}

void InputService::registerBuiltins()
{
    // Both BMP readers claim bmp; this order makes the uncompressed one ask first.
    registerPlugin("Plugin::ImageFileReader", [] { return std::make_shared<ImageFileReader>(); });
    registerPlugin("Plugin::WindowsImageReader", [] { return std::make_shared<WindowsImageReader>(); });
    registerPlugin("Plugin::AviFileReader", [] { return std::make_shared<AviFileReader>(); });
    registerPlugin("Plugin::WaveFileReader", [] { return std::make_shared<WaveFileReader>(); });
    // External readers register last, so their default priorities follow the built-in ones.
    // Capturing file by reference works because registerPlugin calls create before it returns.
    for (const TrustedFile& file : findTrustedPlugins(u"tvi2"))
        registerPlugin("Plugin::ExternalInputPlugin", [&] { return std::make_shared<ExternalInputPlugin>(file); });
}

void InputService::registerPlugin(const char* className, const std::function<std::shared_ptr<InputPlugin>()>& create)
{
    try {
        std::shared_ptr<InputPlugin> plugin = create();
        if (!plugin)
            return;
        System::Log::info("Plugin::InputService::registerPlugin", "register input plugin [%s]",
            System::WideToUtf8(plugin->getName()).c_str());
        // Settings are bound before the reader joins the list, so a throw here leaves it out. Its
        // index is used up all the same: if the reader with index 2 fails, the next one gets 3.
        plugin->loadSettings(registered++);
        plugins.push_back(std::move(plugin));
    } catch (const std::exception& e) {
        System::showErrorBox(System::Utf8ToWide(
            System::formatNarrow("failed to register input plugin. [%s]\n\n%s", className, e.what())));
    }
}

void InputService::applyOrder(const std::vector<std::pair<InputPlugin*, std::u16string>>& order)
{
    {
        std::lock_guard lock(mutex);
        for (size_t i = 0; i < order.size(); ++i) {
            // The position in the list becomes the priority, 0 being asked first; a reader missing
            // from the list keeps its old number.
            order[i].first->setPriority(int32_t(i));
            order[i].first->setExtension(order[i].second);
        }
    }
    // Called after the lock's scope has closed, since it takes the same mutex and that mutex is
    // not recursive.
    updateExtTypeList();
}

void InputService::updateExtTypeList()
{
    static const char* const kPlace = "Plugin::InputService::updateExtTypeList";
    std::lock_guard lock(mutex);
    videoTable.clear();
    audioTable.clear();
    imageTable.clear();
    // Stable, so readers with equal priority keep the order they already had, which is
    // registration order on the first build.
    std::stable_sort(plugins.begin(), plugins.end(),
        [](const auto& a, const auto& b) { return a->getPriority() < b->getPriority(); });
    // The filters list extensions in the order they were first claimed.
    std::vector<std::u16string> video, audio, image;
    auto claim = [&](Table& table, std::vector<std::u16string>& order, const std::u16string& extension,
                     InputPlugin* plugin, const char* kind) {
        // Looking up a new extension creates an empty list, which marks the first claim. When two
        // readers claim bmp, the filter shows it once and the table holds both, in priority order.
        auto& list = table[extension];
        if (list.empty())
            order.push_back(extension);
        list.push_back(plugin);
        System::Log::info(kPlace, "[%s] %s -> [%s]", kind, System::WideToUtf8(extension).c_str(),
            System::WideToUtf8(plugin->getName()).c_str());
    };
    for (const auto& plugin : plugins) {
        for (const std::u16string& extension : plugin->getExtensionList()) {
            // The kinds are bits, so a reader of both video and audio enters its extensions in
            // both tables.
            if (plugin->getKind() & InputPlugin::kKindVideo)
                claim(videoTable, video, extension, plugin.get(), "Video");
            if (plugin->getKind() & InputPlugin::kKindAudio)
                claim(audioTable, audio, extension, plugin.get(), "Audio");
            if (plugin->getKind() & InputPlugin::kKindImage)
                claim(imageTable, image, extension, plugin.get(), "Image");
        }
    }
    videoFilter = makeTableFilter(u"VideoFile", video);
    audioFilter = makeTableFilter(u"AudioFile", audio);
    imageFilter = makeTableFilter(u"ImageFile", image);
    // The callback runs with the mutex still held, after tables and filters are complete. It may
    // read the filters, but must not call anything that locks, such as openInputFile or
    // clearFileCache.
    if (tablesChanged)
        tablesChanged();
}

} // namespace Plugin
