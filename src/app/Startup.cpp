#include "app/Startup.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "app/Placeholders.h"
#include "component/ColorPaletteControl.h"
#include "control/ControlDraw.h"
#include "component/EffectColorSettingComponent.h"
#include "component/EffectTimeSettingComponent.h"
#include "component/ExplorerComponent.h"
#include "component/LayerSettingComponent.h"
#include "component/LogComponent.h"
#include "component/ObjectListComponent.h"
#include "component/SceneListComponent.h"
#include "component/StatusComponent.h"
#include "app/EffectRowHooks.h"
#include "app/ProgramLists.h"
#include "app/RenderBindings.h"
#include "app/SceneChangeBindings.h"
#include "dialog/DialogItem.h"
#include "dialog/EditDialogs.h"
#include "dialog/MessageBox.h"
#include "component/EditComponent.h"
#include "component/PreviewAnchorBinding.h"
#include "component/EffectItemStringControl.h"
#include "component/EffectTextSettingComponent.h"
#include "component/PreviewEditComponent.h"
#include "component/SettingBindings.h"
#include "component/SettingComponent.h"
#include "edit/EditService.h"
#include "effect/AnchorEffectBase.h"
#include "effect/EffectService.h"
#include "effect/ScriptEffect.h"
#include "effect/filter/FilterCatalogue.h"
#include "effect/object/BasicOutput.h"
#include "effect/object/ObjectCatalogue.h"
#include "effect/object/TextInput.h"
#include "media/XAudio2Service.h"
#include "menu/AutomationSteps.h"
#include "menu/FontMenuList.h"
#include "menu/MenuSet.h"
#include "media/Direct2DService.h"
#include "media/Direct3DService.h"
#include "media/ImageService.h"
#include "platform/codec/CodecLoading.h"
#include "platform/os/Folders.h"
#include "platform/os/Spawn.h"
#include "platform/os/TerminationSignals.h"
#include "platform/ui/Application.h"
#include "platform/ui/KeyMap.h"
#include "platform/ui/PaintedTexts.h"
#include "plugin/CommonPluginService.h"
#include "plugin/FilterPluginService.h"
#include "plugin/ModuleService.h"
#include "plugin/OutputService.h"
#include "plugin/PluginKinds.h"
#include "plugin/PluginLogger.h"
#include "plugin/ScriptModuleService.h"
#include "render/RenderSection.h"
#include "render/RenderService.h"
#include "resource/ResourceService.h"
#include "script/LuaInstance.h"
#include "script/LuaModule.h"
#include "script/LuaSandbox.h"
#include "script/ScriptDraw.h"
#include "script/ScriptEngineBinding.h"
#include "script/ScriptQueries.h"
#include "script/ScriptService.h"
#include "system/EventService.h"
#include "system/ExceptionBox.h"
#include "system/Log.h"
#include "system/Logger.h"
#include "system/Process.h"
#include "system/ProcessState.h"
#include "system/Service.h"
#include "system/Singleton.h"
#include "system/SettingService.h"
#include "system/StyleMetrics.h"
#include "system/TranslateService.h"
#include "undo/UndoService.h"
#include "window/MainFooter.h"
#include "window/ShortcutService.h"
#include "window/ToolTips.h"
#include "window/WindowMouseService.h"
#include "window/WindowService.h"

namespace App {
namespace {

// An automation run may slow every release at shutdown by this much
// (TARVOK2_AUTOMATION_SLOW_RELEASES_MS), as a loaded machine does, so that what the program
// does with a slow shutdown can be shown.
std::chrono::milliseconds releasePause()
{
    static const std::chrono::milliseconds pause = [] {
        const char* value = std::getenv("TARVOK2_AUTOMATION_SLOW_RELEASES_MS");
        const long ms = value && Platform::Application::automationMode() ? std::strtol(value, nullptr, 10) : 0;
        return std::chrono::milliseconds(std::clamp(ms, 0L, 10000L));
    }();
    return pause;
}

// Every service and pane released at shutdown is a step of it: a shutdown that releases
// them is moving, however slowly, and is let finish after a signal.
void noteReleased()
{
    if (releasePause().count() > 0)
        std::this_thread::sleep_for(releasePause());
    Platform::noteShutdownProgress();
}
template <class T>
class ServiceHolder : public System::ServiceHolder<T> {
public:
    using System::ServiceHolder<T>::ServiceHolder;
    ~ServiceHolder() { noteReleased(); }
};
template <class T>
class PaneHolder : public System::Singleton<T> {
public:
    using System::Singleton<T>::Singleton;
    ~PaneHolder() { noteReleased(); }
};

// The edit service shows its progress in the footer and is asked before a close discards
// unsaved edits.
void connectEditService(Edit::EditService& edit, Window::WindowService& window)
{
    edit.hooks.footer = [&window](const std::u16string& text) { window.footer().setProgress(text, u"", 0.0f); };
    auto* mouse = Window::WindowMouseService::get();
    edit.hooks.isCtrlHeld = [] { return Platform::isKeyDown(Platform::VirtualKey::kControl); };
    edit.hooks.inputOwnerMode = [mouse] { return mouse->keyHold ? static_cast<int>(mouse->keyHoldCode) : -1; };
    edit.hooks.setInputOwner = [mouse](void* c, int mode) { mouse->setKeyHold(static_cast<Window::WindowMouse*>(c), mode); };
    edit.hooks.hasKeyboardFocus = [mouse] { return mouse->focus != nullptr; };
    edit.hooks.showToolTip = [](const std::u16string& text) { Window::ToolTips::showAtCursor(text, -1); };
    mouse->setAltLeftClickToRightClick([&edit] { return edit.altLeftClickToRightClick != 0; });
    Window::ShortcutService::get()->editInProgress = [&edit] { return edit.getUndoService() && edit.getUndoService()->isRecording(); };
    window.setCloseGuard([] {
        auto* service = Edit::EditService::get();
        return !service || service->confirmDiscard();
    });
}

int explorerCount()
{
    return Setting::SettingService::get()->layout().findValue("ExplorerWindowNum").toInt(1);
}

// Every built-in effect kind of both effect libraries; the registry orders them.
Effect::EffectCatalogue builtinEffects()
{
    Effect::EffectCatalogue catalogue = Effect::ObjectCatalogue::kinds();
    const Effect::EffectCatalogue filters = Effect::FilterCatalogue::kinds();
    catalogue.insert(catalogue.end(), filters.begin(), filters.end());
    return catalogue;
}

// The settings file is written when the setting service goes, after the logger. So that a
// save that cannot succeed is in the log too, not only on stderr, it is tried once more while
// the logger still runs (the services released later change nothing in it).
struct SettingsSaveCheck {
    SettingsSaveCheck()
    {
        auto* settings = Setting::SettingService::get();
        if (settings && !settings->userIniProblem().empty())
            System::Log::error("Setting::SettingService::SettingService", "%s", settings->userIniProblem().c_str());
        if (settings)
            for (const std::string& warning : settings->settingWarnings())
                System::Log::warn("Setting::SettingService::SettingService", "%s", warning.c_str());
    }
    ~SettingsSaveCheck()
    {
        auto* settings = Setting::SettingService::get();
        if (!settings || settings->userIni().path().empty())
            return;
        try {
            settings->userIni().save(settings->userIni().path());
        } catch (const std::exception& e) {
            System::Log::error("App::runProgram", "settings file not saved: %s", e.what());
            std::fprintf(stderr, "App::runProgram: settings file not saved: %s\n", e.what());
        }
    }
};

// Effects' path markers and group centres take their colours from the style file; an
// unreadable value keeps the fallback (toRGBA logs it).
Binding bindAnchorColours()
{
    const System::IniFile::SectionRef colours = Setting::SettingService::get()->color();
    const auto read = [&](const char* key) {
        try {
            return colours.findValue(key).toRGBA();
        } catch (const std::exception&) {
            return std::array<float, 4>{1, 1, 1, 1};
        }
    };
    Effect::AnchorEffectBase::setStyleColours(read("Anchor"), read("CenterGroup"));
    return Binding([] { Effect::AnchorEffectBase::setStyleColours({1, 1, 1, 1}, {1, 1, 1, 1}); });
}

// An automation run may name the only folders the Lua libraries are looked for in
// (TARVOK2_LUA_FOLDERS, separated by ":"): how the program does without one of them is
// then something a run can show. Outside automation mode the variable means nothing.
Binding bindLuaFolders()
{
    // Automation runs may shorten the time and memory project Lua gets, so a test of a
    // script that never ends does not wait the whole limit.
    Binding timeLimit;
    if (Platform::Application::automationMode()) {
        const char* limit = std::getenv("TARVOK2_SCRIPT_TIME_LIMIT_MS");
        const char* budget = std::getenv("TARVOK2_SCRIPT_MEMORY_LIMIT_MB");
        const long milliseconds = limit ? std::strtol(limit, nullptr, 10) : 0;
        const long megabytes = budget ? std::strtol(budget, nullptr, 10) : 0;
        if (milliseconds > 0)
            Plugin::LuaInstance::setRestrictedTimeLimit(std::chrono::milliseconds(milliseconds));
        if (megabytes > 0)
            Plugin::LuaSandbox::setMemoryBudget(size_t(megabytes) << 20);
        timeLimit = Binding([] {
            Plugin::LuaInstance::setRestrictedTimeLimit(Plugin::LuaInstance::kTimeLimit);
            Plugin::LuaSandbox::setMemoryBudget(Plugin::LuaSandbox::kMemoryBudget);
        });
    }
    const char* folders = std::getenv("TARVOK2_LUA_FOLDERS");
    if (!folders || !Platform::Application::automationMode())
        return timeLimit;
    std::vector<std::string> list;
    for (std::string rest = folders;;) {
        const size_t colon = rest.find(':');
        list.push_back(rest.substr(0, colon));
        if (colon == std::string::npos)
            break;
        rest.erase(0, colon + 1);
    }
    Plugin::LuaModule::setSearchFolders(std::move(list));
    return Binding([previous = std::make_shared<Binding>(std::move(timeLimit))] {
        Plugin::LuaModule::setSearchFolders({});
    });
}

void runServices(const std::function<void()>& afterStartup)
{
    ServiceHolder<Setting::SettingService> settingService;
    System::Process::SetThreadPriority("MainThreadPriority");
    ServiceHolder<System::Logger> logger;
    SettingsSaveCheck settingsSaveCheck;
    ServiceHolder<Translate::TranslateService> translateService;
    // From before the first question of start-up (the trust of a new plugin) on.
    Platform::PaintedTextLog paintedTexts;
    ServiceHolder<Plugin::ModuleService> moduleService;
    moduleService->loadTrustList();
    ServiceHolder<Media::ImageService> imageService;
    ServiceHolder<Media::Direct2DService> direct2DService;
    Binding fontList = bindFontList(direct2DService->fontManager(), Setting::defaultFamily);
    ServiceHolder<Menu::FontMenuList> fontMenu(direct2DService->fontManager());
    // The device is made on the thread that loads the drivers; what needs it first waits.
    ServiceHolder<Media::Direct3DService> direct3DService{Media::Direct3DService::DeviceMaking::Ahead};
    Binding colorSpaceNames = bindColorSpaceNames();
    ServiceHolder<Media::XAudio2Service> xaudio2Service;
    ServiceHolder<Resource::ResourceService> resourceService;
    Binding figureList = bindFigureList(resourceService->figureList());
    Binding transitionList = bindTransitionList(resourceService->transitionList());
    ServiceHolder<Event::EventService> eventService;
    ServiceHolder<Window::ShortcutService> shortcut;
    ServiceHolder<Window::WindowMouseService> mouseService;
    ServiceHolder<Window::WindowService> windowService;
    Dialog::MessageBoxBinding messageBoxes;
    Dialog::useStyleFont();
    windowService->footer().setProgress(u"Initializing...", u"", 0.0f);
    ServiceHolder<Plugin::LogHandleList> pluginLogHandles;
    ServiceHolder<Plugin::InputService> inputService;
    ServiceHolder<Plugin::OutputService> outputService;
    Binding luaFolders = bindLuaFolders();
    ServiceHolder<Plugin::ScriptService> scriptService;
    Plugin::ScriptEngineBinding scriptEngine(*scriptService);
    // Script blocks of texts come from projects: the restricted runs of the default engine.
    Effect::TextInput::setScriptRunner(&Plugin::ScriptEngineBinding::runTextBlock);
    Binding textScripts([] { Effect::TextInput::setScriptRunner({}); });
    Plugin::ScriptQueries::setExportQuery([] {
        auto* output = Plugin::OutputService::get();
        return output && output->isExporting();
    });
    ServiceHolder<Plugin::FilterPluginService> filterPluginService;
    ServiceHolder<Plugin::ScriptModuleService> scriptModuleService;
    // General plugins hand their tables to the services above while they register.
    Plugin::bindTableRegistrars(*inputService, *outputService, *filterPluginService, *scriptModuleService);
    Binding pluginTables{[] { Plugin::unbindTableRegistrars(); }};
    ServiceHolder<Plugin::CommonPluginService> commonPluginService;
    ServiceHolder<Cache::CacheService> cacheService;
    // Script files of the script folder are read only when the trust list accepts them.
    Effect::EffectService::setScriptTrust([&moduleService](const std::u16string& name, const std::u16string* sub) {
        return moduleService->confirmTrustModule(name, sub ? *sub : std::u16string(), false);
    });
    Binding scriptTrust([] { Effect::EffectService::setScriptTrust({}); });
    ServiceHolder<Effect::EffectService> effectService{builtinEffects(), filterPluginService->effectKinds()};
    Binding presetColors = bindPresetColors(effectService->palettes());
    Binding anchorColours = bindAnchorColours();
    Binding mediaReaders = bindMediaReaders(*effectService, *inputService);
    Binding transitionFilters = bindTransitionFilters(*effectService, *cacheService);
    ServiceHolder<Undo::UndoService> undoService;
    ServiceHolder<Edit::EditService> editService;
    connectEditService(*editService, *windowService);
    Dialog::bindEditDialogs(editService->hooks);
    Binding sceneSwitch = bindSceneSwitch(*editService, *cacheService);
    Binding mediaProbe = bindMediaProbe(*editService, *inputService);
    Binding sceneDirectory = bindSceneDirectory(editService->getProject());
    ServiceHolder<Render::RenderService> renderService;
    Binding playback = bindPlayback(*editService, *windowService, *renderService);
    Binding cacheScenes = bindCacheScenes(*cacheService, *editService, *renderService);
    // Scripts draw into their drawing target through the object's standard output; a
    // scene-change script, whose object has no output, through the standard drawing's own.
    Plugin::ScriptDraw::setDrawForScript([](Render::RenderSection& section, const Effect::OutputView& state,
                                             Media::ResourceBuffer& target, Media::ResourceBuffer& image,
                                             Media::VertexList* list) {
        if (section.object && !section.object->effects.empty()
            && dynamic_cast<const Effect::SceneChangeScript*>(section.object->effects.front().get())) {
            if (auto* effects = Effect::EffectService::get())
                if (auto standard = effects->getDefaultEffect<Effect::BasicOutput>(u"標準描画"))
                    standard->drawForScript(state, target, image, list);
            return;
        }
        if (!section.sectionList || section.sectionList->empty() || section.sectionList->front()->effects.size() < 2)
            return;
        if (auto* output = dynamic_cast<Effect::BasicOutput*>(section.sectionList->front()->effects[1].get()))
            output->drawForScript(state, target, image, list);
    });
    Binding scriptDrawing{[] { Plugin::ScriptDraw::setDrawForScript({}); }};

    // Panes, in start-up order; unique_ptrs declared in this order go in reverse.
    PaneHolder<Component::EditComponent> editComponent;
    PaneHolder<Component::StatusComponent> statusComponent;
    PaneHolder<Component::SettingComponent> settingComponent;
    Component::SettingBindings settingBindings(*editService);
    Binding effectRowHooks = bindEffectRowHooks();
    // The handles outlive the pane, whose end waits for the renders that hand lists over.
    Component::PreviewAnchorBinding previewAnchors;
    PaneHolder<Component::PreviewEditComponent> previewComponent;
    editService->hooks.relayoutPreview = [] {
        if (auto* preview = System::Singleton<Component::PreviewEditComponent>::get())
            preview->relayout();
    };
    Binding previewLayout([&editService] { editService->hooks.relayoutPreview = nullptr; });
    PaneHolder<Component::EffectColorSettingComponent> colorComponent;
    editService->hooks.refreshColorSetting = [] {
        if (auto* colour = System::Singleton<Component::EffectColorSettingComponent>::get())
            colour->updateFromTarget();
    };
    effectService->palettes().onPresetColorsChanged = [](const std::function<void()>& rebuild) {
        Component::refreshPresetColors(rebuild);
    };
    Binding colourBindings([&editService, &effectService] {
        editService->hooks.refreshColorSetting = nullptr;
        effectService->palettes().onPresetColorsChanged = nullptr;
    });
    PaneHolder<Component::EffectTimeSettingComponent> timeComponent;
    editService->hooks.refreshTimeSetting = [](const Edit::ObjectRef& changed) {
        if (auto* time = System::Singleton<Component::EffectTimeSettingComponent>::get())
            time->refreshTimeSetting(changed);
    };
    Binding timeRefresh([&editService] { editService->hooks.refreshTimeSetting = nullptr; });
    PaneHolder<Component::EffectTextSettingComponent> textComponent;
    // Through the holder, so a rebuilt pane is the one refreshed.
    editService->hooks.refreshTextSetting = [] {
        if (auto* text = System::Singleton<Component::EffectTextSettingComponent>::get())
            text->refresh();
    };
    Binding textRefresh([&editService] { editService->hooks.refreshTextSetting = nullptr; });
    // The settings window's text rows edit the focused object; their menu opens this pane on it.
    Component::EffectItemTextControl::openTextWindow = [&editService](Component::EffectItemTextControl&) {
        if (auto* text = System::Singleton<Component::EffectTextSettingComponent>::get())
            text->openItem(editService->getCurrentScene()->focusObject);
    };
    Binding textRows([] { Component::EffectItemTextControl::openTextWindow = nullptr; });
    PaneHolder<Component::LayerSettingComponent> layerComponent;
    PaneHolder<Component::SceneListComponent> sceneListComponent;
    PaneHolder<Component::ObjectListComponent> objectListComponent;
    struct Explorers {
        std::vector<std::unique_ptr<Component::ExplorerComponent>> panes;
        // The panes go from the first index to the last.
        ~Explorers()
        {
            for (auto& pane : panes)
                pane.reset();
        }
    } explorers;
    for (int i = 0, n = explorerCount(); i < n; ++i)
        explorers.panes.push_back(std::make_unique<Component::ExplorerComponent>(i));
    PaneHolder<Component::LogComponent> logComponent;
    auto menus = std::make_unique<Menu::MenuSet>();
    // The bar goes before the output service: the hook is cleared with it.
    outputService->topMenusEnabled = [bar = &menus->bar()](bool enabled) { bar->setTopMenusEnabled(enabled); };
    struct MenuHookRelease {
        Plugin::OutputService& output;
        ~MenuHookRelease() { output.topMenusEnabled = {}; }
    } menuHookRelease{*outputService};

    direct3DService->reportDevice();
    resourceService->shaders();
    moduleService->saveTrustList();
    windowService->updateLayout();
    windowService->footer().setProgress(u"", u"", 0.0f);
    eventService->list<Event::kStartupFinished>().fire();
    System::Log::info("App::runProgram", "startup finished.");
    // The media libraries open while the window is shown; the first file read waits for them.
    Platform::Codec::startLibraryLoading();
    if (afterStartup)
        afterStartup();
    outputService->runAutomationExport();
    Menu::AutomationSteps automationSteps(menus->bar());
    paintedTexts.startOver();
    automationSteps.start();

    // From here a user's action that fails is shown and the program goes on; what fails
    // in the loop itself still ends it.
    Platform::setUserActionFailureHandler([](const std::string& text) { System::showExceptionBox(text); });
    Binding userActions([] { Platform::setUserActionFailureHandler({}); });
    try {
        windowService->processMessage();
    } catch (const std::exception& e) {
        System::recoveryInProgress = true;
        editService->clearBackupTimer();
        System::showExceptionExitBox(e.what());
        editService->applicationRecovery();
    }

    System::Log::info("App::runProgram", "shutdown started.");
    Platform::noteShutdownStarted();
    cacheService->stop();
    Platform::noteShutdownProgress();
    eventService->list<Event::kShutdown>().fire();
    Platform::noteShutdownProgress();
    renderService->stop();
    Platform::noteShutdownProgress();
}

// The running program's own file, whatever its path: no shell and no length limit. The new
// program keeps this one's output, which may be a pipe that closes when this one ends; with
// SIGPIPE ignored (the setting survives the exec) its next log line fails instead of
// ending it.
void relaunch()
{
    std::signal(SIGPIPE, SIG_IGN);
    if (!Platform::spawnDetached("/proc/self/exe", {"-restart"}))
        System::Log::error("App::runProgram", "restart failed. (%s)", Platform::executablePath().c_str());
}

} // namespace

int runProgram(const std::function<void()>& afterStartup)
{
    int exitCode = 0;
    try {
        runServices(afterStartup);
    } catch (const std::exception& e) {
        // Every service acquired so far has been released in reverse order.
        System::showExceptionBox(e.what());
        exitCode = 1;
    }
    if (System::restartRequested)
        relaunch();
    return exitCode;
}

} // namespace App
