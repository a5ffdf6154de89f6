/*
 * Runs an editing session: it owns the project, the current scene, the settings and the
 * transactions through which they change. A method opens an UpdateSection with beginEdit, which
 * stops playback and takes the exclusive lock, then changes data and sets flags. The section's
 * destructor calls endEdit, which rebuilds and commits under the lock, releases it, and then runs
 * the refresh hooks and events the flags ask for. The lock is not re-entrant, so a method holding
 * a section must not call one that opens another. selectScene keeps the displayed scene and the
 * undo history in step.
 */
#include "edit/EditService.h"

#include <algorithm>
#include <cmath>
#include <regex>
#include <string_view>

#include "edit/EffectBinding.h"
#include "edit/FileCheck.h"
#include "edit/ProjectConvert.h"
#include "edit/RecoverySnapshot.h"
#include "platform/ui/MessageBox.h"
#include "system/EventPost.h"
#include "system/Exception.h"
#include "system/ExceptionBox.h"
#include "system/File.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/NumberText.h"
#include "system/ProcessState.h"
#include "system/SettingService.h"
#include "system/Text.h"
#include "system/TranslateService.h"
#include "undo/UndoService.h"

namespace Edit {

namespace {

// Without a translation service the text is returned as it came.
const char16_t* translateMessage(const char16_t* text)
{
    if (auto* translate = Translate::TranslateService::get())
        return translate->translate(Translate::TranslateService::Message, text);
    return text;
}

std::string utf8(const std::u16string& text) { return System::WideToUtf8(text); }

// What a built exception's text says, for a line of a box: its message and its note, less
// the file's path the note starts with (the box names the file already).
std::u16string failureReason(const std::string& text, const std::string& path)
{
    // With the path "/a/p", a text of "read failed.", a note "/a/p: bad header" and a place comes
    // out as "read failed. (bad header)". The place is cut off first, so it cannot end up in the
    // note.
    static constexpr std::string_view kNote = "\n\n[Note]\n", kPlace = "\n\n[Place]\n";
    const std::string shown = text.substr(0, text.find(kPlace));
    const size_t noteAt = shown.find(kNote);
    if (noteAt == std::string::npos)
        return System::Utf8ToWide(shown);
    const std::string message = shown.substr(0, noteAt);
    std::string note = shown.substr(noteAt + kNote.size());
    // Skips the path and any colons and blanks after it. If nothing else follows, the search finds
    // no position and min turns that into the note's full size, leaving it empty, so the message
    // stands alone.
    if (!path.empty() && note.starts_with(path))
        note.erase(0, std::min(note.size(), note.find_first_not_of(": ", path.size())));
    if (note.empty())
        return System::Utf8ToWide(message);
    // A note that already begins with a bracket is not wrapped in a second pair.
    return System::Utf8ToWide(note.front() == '(' ? message + " " + note : message + " (" + note + ")");
}

// Folds the letters A to Z only, by adding 32, so 'A' (65) becomes 'a' (97). Other characters,
// accented letters included, must match exactly.
char16_t lowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

bool equalsIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

// A path ending in either kind of separator names a folder, and an empty one names nothing. save
// uses this to choose between writing at once and asking for a file.
bool hasFileName(const std::u16string& path)
{
    return !path.empty() && path.back() != u'/' && path.back() != u'\\';
}

// Objects taken off their layers leave the selection when the transaction ends, as they leave
// the focus: every command takes its range from the selection, and a removed object there
// would be split, copied or moved again although it is no longer in the scene.
void dropRemovedFromSelection(Scene& scene)
{
    auto& selection = scene.selection;
    // Layer -1 marks an object that is off its layer; endEdit applies the same test to the focus.
    auto removed = [](const ObjectRef& o) { return o->layer == -1; };
    if (std::none_of(selection.objects.begin(), selection.objects.end(), removed))
        return;
    std::vector<ObjectRef> kept;
    for (auto& object : selection.objects) {
        if (!removed(object)) {
            kept.push_back(object);
            continue;
        }
        // The flag must go with the entry: addToSelection refuses an object whose flag is set, so
        // one brought back later could not be selected again.
        object->selected = false;
        // This is a bare pointer, so it is cleared before the list gives up its reference to the
        // object.
        if (selection.reselected == object.get())
            selection.reselected = nullptr;
    }
    selection.objects = std::move(kept);
    // Both summary values are worked out again from the kept objects, since the removed one may
    // have been what set them. An emptied selection ends with 0 and false.
    selection.maxLayer = 0;
    selection.hasLayerRangeObject = false;
    for (const auto& object : selection.objects) {
        selection.maxLayer = std::max(selection.maxLayer, object->layer);
        selection.hasLayerRangeObject = selection.hasLayerRangeObject || object->hasLayerRange;
    }
}

// What a scene dialog hands back is checked before anything is stored: a scene with a zero
// size or rate would be written into a project that cannot be read again.
void checkSceneValues(const EditService::SceneValues& values, const char* place)
{
    // Throws instead of returning a result, so callers run it before they open a transaction or
    // clear anything; bad values then leave the project as it was.
    if (!Scene::isValidVideo(values.width, values.height, values.rate, values.scale)
        || !Scene::isValidAudioRate(values.audioRate))
        throw System::Exception::makeFormat(place, "invalid scene setting.", "width=%d height=%d rate=%d scale=%d audio=%d",
            values.width, values.height, values.rate, values.scale, values.audioRate);
}

} // namespace

// --- construction ---

EditService::EditService() : undoService(Undo::UndoService::get())
{
    bindEffectFramework();
    struct IntKey {
        const char* key;
        int32_t EditService::*member;
    };
    // Ties each configuration key to the member that holds its value. A new whole-number setting
    // needs just a member and a row here. The key is the name the value is looked up by, so
    // changing one cuts the link to values saved under it.
    static constexpr IntKey kInts[] = {
        {"EditResume", &EditService::editResume},
        {"AutoBackup", &EditService::autoBackup},
        {"AutoBackupInterval", &EditService::autoBackupInterval},
        {"AutoBackupFileMax", &EditService::autoBackupFileMax},
        {"HistoryFileMax", &EditService::historyFileMax},
        {"LayerObjectMoveSnap", &EditService::layerObjectMoveSnap},
        {"AnchorObjectMoveSnap", &EditService::anchorObjectMoveSnap},
        {"SingleClickFocusLayerObject", &EditService::singleClickFocusLayerObject},
        {"SingleClickFocusAnchorObject", &EditService::singleClickFocusAnchorObject},
        {"ClickLayerObjectSelectGroup", &EditService::clickLayerObjectSelectGroup},
        {"ClickAnchorObjectSelectGroup", &EditService::clickAnchorObjectSelectGroup},
        {"DisplayObjectMovePoint", &EditService::displayObjectMovePoint},
        {"DisplayObjectCenterAnchor", &EditService::displayObjectCenterAnchor},
        {"MouseHoverHideOtherAnchor", &EditService::mouseHoverHideOtherAnchor},
        {"AddSectionSplitByCursorFrame", &EditService::addSectionSplitByCursorFrame},
        {"FixedMovieTimeRange", &EditService::fixedMovieTimeRange},
        {"MoveFrameSelectRangeMode", &EditService::moveFrameSelectRangeMode},
        {"MoveFrameFollowFocusObject", &EditService::moveFrameFollowFocusObject},
        {"AltLeftClickToRightClick", &EditService::altLeftClickToRightClick},
        {"AdjustSceneByDropFile", &EditService::adjustSceneByDropFile},
    };
    struct TextKey {
        const char* key;
        std::u16string EditService::*member;
    };
    static const TextKey kTexts[] = {
        {"CustomMoveFrameA", &EditService::customMoveFrameA},
        {"CustomMoveFrameB", &EditService::customMoveFrameB},
        {"CustomMoveFrameC", &EditService::customMoveFrameC},
        {"CustomMoveFrameD", &EditService::customMoveFrameD},
        {"OutputCompleteSoundFile", &EditService::outputCompleteSoundFile},
    };
    // Passes both the member's address and its present value. This has to happen before
    // config.load, while the members still hold their initial values and so that load knows the
    // parameters.
    for (const auto& entry : kInts)
        parameters.push_back(std::make_unique<System::Config::Int>(config, entry.key, &(this->*entry.member), this->*entry.member));
    for (const auto& entry : kTexts)
        parameters.push_back(std::make_unique<System::Config::String>(config, entry.key, &(this->*entry.member), this->*entry.member));
    configSaver = std::make_unique<System::Config::SectionSaver>(config, System::Config::userDocument());
    config.load(System::Config::userDocument());

    projectFiles = std::make_unique<ProjectHistory>();
    // Backups save in quiet mode, without footer text or an entry in the project history. The
    // second callback tells whether a transaction is open at that moment.
    backupFiles = std::make_unique<BackupHistory>(
        [this](const std::u16string& path) { return saveProject(path, true); }, [this] { return editing; });
    projectFiles->load();
    backupFiles->load();
    recovery = std::make_unique<RecoverySnapshot>(*this);

    if (undoService) {
        // Lets the undo service make its changes inside a transaction of this service, so they get
        // the same lock, rebuild and refreshes as a command. The body fills in the section's
        // flags.
        undoService->setTransactionRunner([this](int mode, const std::function<void(Undo::UpdateFlags&)>& body) {
            UpdateSection section;
            beginEdit(section);
            body(section);
            // Must come after the body, which may set these flags, and before the section closes,
            // which is when they are read.
            if (mode == 1) {
                section.refreshSetting = false;
                section.refreshTimeSetting = false;
            }
        });
    }
    if (eventService) {
        eventService->addListener<Event::kStartupFinished>(this, [this] { applicationBegin(); });
        eventService->addListener<Event::kShutdown>(this, [this] { saveResume(); });
    }
    // A new language: every pane draws its texts again (layer names, object names, the
    // setting windows' rows), as after an edit that touched every object and layer.
    languageHandler = Translate::TranslateService::addLanguageChangedHandler([this] {
        // No undo step is opened, as nothing in the project changes. The refresh itself happens
        // when the section closes at the end of the handler.
        UpdateSection refresh;
        beginEdit(refresh);
        refresh.objectChanged = true;
        refresh.layerChanged = true;
        refresh.refreshAllSettings();
    });
    // Scene 0 is created here if it is missing, so that currentScene is set before any other
    // method uses it.
    UpdateSection section;
    beginEdit(section);
    selectScene(0);
}

EditService::~EditService()
{
    // The handler holds a pointer to this service, so it is removed before anything is torn down.
    Translate::TranslateService::removeLanguageChangedHandler(languageHandler);
    projectFiles->save();
    backupFiles->stopTimer();
    // When the process is ending through recovery and no recovery file was written yet, the
    // snapshot is left for the next start. In all other cases it is closed as after a normal exit.
    if (System::recoveryInProgress && !recoveryWritten)
        recovery->leaveForNextStart();
    else
        recovery->finishCleanly();
    // The runner captures this service and the history lies inside a scene. Both are taken back so
    // the undo service keeps no pointer into destroyed objects.
    if (undoService) {
        undoService->setTransactionRunner(nullptr);
        undoService->setHistory(nullptr);
    }
}

// --- transactions ---

void EditService::beginEdit(UpdateSection& section)
{
    // Playback stops before the wait for the lock, since this call blocks until the last reader
    // has let go.
    if (hooks.stopPlayback)
        hooks.stopPlayback();
    section.service = this;
    // The section keeps the scene that was current at this point. A later selectScene in the same
    // transaction changes currentScene but not section.scene, so the rebuild and the focus and
    // frame events still concern the earlier scene.
    section.scene = currentScene;
    lock.lock();
    // Set after the lock is taken, so the destructor releases it only when it is held.
    section.heldLock = &lock;
    editing = true;
}

// Several readers may hold the lock together. A thread that already reads must not begin a second
// read: a writer waiting in between would hold back the new read while itself waiting for the
// first to end.
void EditService::beginRead(ReadTransaction& transaction)
{
    transaction.scene = currentScene;
    lock.lock_shared();
    transaction.heldLock = &lock;
}

EditService::ReadTransaction::~ReadTransaction()
{
    // A transaction that was never begun has no lock, and its destruction does nothing here.
    if (heldLock) {
        heldLock->unlock_shared();
        heldLock = nullptr;
    }
    scene.reset();
}

// The service is set by beginEdit, so a section that was declared but never begun ends without any
// effect. A section holding a lock but no service just releases it.
UpdateSection::~UpdateSection()
{
    if (service)
        service->endEdit(*this);
    else if (heldLock)
        heldLock->unlock();
}

// Closes a transaction in a fixed order: rebuild, undo commit, unlock, then hooks and events. What
// changes the scene happens under the lock; what reports the change happens after it.
void EditService::endEdit(UpdateSection& s) noexcept
{
    // Each step is guarded on its own: a failing refresh must not keep the lock or skip
    // the steps after it.
    auto step = [](const char* what, auto&& body) {
        // This runs from a destructor and is noexcept, so an exception escaping here would end the
        // program. Hooks and handlers must therefore throw types derived from std::exception,
        // which are logged and passed over.
        try {
            body();
        } catch (const std::exception& e) {
            System::Log::error("Edit::UpdateSection::~UpdateSection", "%s failed.\n%s", what, e.what());
        }
    };
    auto& events = eventService;
    step("rebuild", [&] {
        if (s.rebuildScene && s.scene) {
            s.scene->rebuild();
            // Removing an object can take it off its layer while it still has the focus. Setting
            // focusChanged here makes the event below report the loss, though the command itself
            // did not ask for it.
            if (s.scene->focusObject && s.scene->focusObject->layer == -1) {
                s.scene->focusObject.reset();
                s.focusChanged = true;
            }
        }
        // Runs without a rebuild as well, and after it when there is one, so that layer numbers
        // are up to date when the selection is filtered.
        if (s.scene)
            dropRemovedFromSelection(*s.scene);
    });
    step("undo commit", [&] {
        if (s.undoStepOpen && undoService)
            undoService->commit();
    });
    // The lock goes before the hooks and events, because their handlers may begin a read or an
    // edit of their own, which would wait forever while this thread still held it.
    if (s.heldLock) {
        s.heldLock->unlock();
        s.heldLock = nullptr;
    }
    editing = false;
    // Counts transactions that may have altered the project. Moving the cursor, changing the focus
    // or refreshing a setting window does not raise the count.
    if (s.undoStepOpen || s.rebuildScene || s.sceneChanged || s.objectChanged || s.layerChanged)
        ++editGeneration;
    step("recovery", [&] { recovery->noteEdit(); });
    auto hook = [&](const char* what, bool flag, const std::function<void()>& function) {
        // Calling an empty std::function would throw, so an absent hook is skipped rather than
        // logged as a failure.
        if (flag && function)
            step(what, function);
    };
    // The project-load handlers come first: the panes' refreshes below should see what the
    // handlers restored.
    if (s.projectLoaded && events)
        step("project loaded", [&] { events->list<Event::kProjectLoaded>().fireUntilThrow(); });
    hook("section display", s.resetSectionDisplay, hooks.resetSectionDisplay);
    // The full refresh takes the place of the state refresh, so at most one of the two runs.
    if (s.refreshSetting)
        hook("setting", true, hooks.refreshSetting);
    else
        hook("setting state", s.refreshSettingState, hooks.refreshSettingState);
    if (s.refreshTimeSetting && hooks.refreshTimeSetting)
        step("time setting", [&] { hooks.refreshTimeSetting(s.changedObject); });
    hook("colour setting", s.refreshColorSetting, hooks.refreshColorSetting);
    hook("text setting", s.refreshTextSetting, hooks.refreshTextSetting);
    if (events) {
        if (s.objectChanged)
            step("object changed", [&] { events->list<Event::kObjectsChanged>().fire(s.changedObject); });
        if (s.layerChanged)
            step("layer changed", [&] { events->list<Event::kLayerSettingsChanged>().fire(); });
        if (s.sceneChanged)
            step("scene changed", [&] { events->list<Event::kSceneChanged>().fire(int(s.sceneId)); });
        if (s.focusChanged && s.scene)
            step("focus changed", [&] { events->list<Event::kFocusObjectChanged>().fire(s.scene->focusObject); });
        if (s.frameChanged && s.scene)
            step("frame changed", [&] { events->list<Event::kFrameChanged>().fire(s.scene->cursorFrame); });
        if (s.frameRangeChanged && s.scene)
            step("frame range changed", [&] {
                events->list<Event::kFrameRangeChanged>().fire(s.scene->rangeStart, s.scene->rangeEnd);
            });
    }
    // Released last, since the focus and frame events above still read from it.
    s.scene.reset();
    s.service = nullptr;
}

// Adds the service's own count to that of the undo service, if there is one. The total is meant
// for comparing with an earlier one, not as a number of edits.
uint64_t EditService::changeCount() const
{
    return editGeneration + (undoService ? undoService->changeCount() : 0);
}

// --- helpers ---

void EditService::setFooter(const std::u16string& text)
{
    if (hooks.footer)
        hooks.footer(text);
}

// The hook gets the text untranslated, while the built-in box is handed a translated one. Any
// answer other than Ok counts as a refusal.
bool EditService::askOkCancel(const char16_t* text)
{
    // The question box translates what it shows.
    if (hooks.askOkCancel)
        return hooks.askOkCancel(text);
    return Platform::showMessageBox(System::kProductTitle, translateMessage(text), Platform::MessageIcon::Warning,
               Platform::MessageButtons::OkCancel, Platform::MessageResult::Ok)
        == Platform::MessageResult::Ok;
}

// Reads name and id from currentScene, so it has to be called after selectScene to report the new
// scene. The format type ties the text to one string and one integer.
void EditService::logCurrentScene(const char* place, System::Log::Format<const char*, int32_t> format)
{
    System::Log::info(place, format.text, utf8(currentScene->name).c_str(), currentScene->id);
}

// --- scenes ---

void EditService::selectScene(int32_t id)
{
    // Caches are drained while the old scene is still the current one.
    if (hooks.drainCaches)
        hooks.drainCaches();
    // These three go together: the id saved as displayed, the scene being edited and the history
    // that undo works on. An unknown id creates its scene. Callers hold a transaction, as the
    // switch must not happen under a reader.
    project.displayScene = id;
    currentScene = project.getOrCreateScene(id);
    // Each scene has its own undo history, and the undo service gets a pointer into the scene. A
    // scene must therefore be left through this method before it is deleted.
    if (undoService)
        undoService->setHistory(&currentScene->undoHistory);
}

void EditService::updateScene(int32_t id)
{
    UpdateSection section;
    beginEdit(section);
    section.sceneChanged = true;
    section.sceneId = uint32_t(id);
    selectScene(id);
    logCurrentScene("Edit::EditService::updateScene", "set current scnene [%s](%d)");
}

// An unknown id gives an empty name; unlike selectScene, this does not create the scene.
std::u16string EditService::getSceneName(int32_t id) const
{
    auto scene = project.getScene(id);
    return scene ? scene->name : std::u16string();
}

bool EditService::newScene()
{
    // Proposes the default name for the next free id and takes size and rates from the current
    // scene.
    SceneValues values{Scene::getDefaultName(project.getFreeSceneId()), currentScene->width, currentScene->height,
        currentScene->videoRate, currentScene->videoScale, currentScene->audioRate};
    return createScene(values);
}

// Returns false when the dialog is cancelled, while invalid values throw. Without a dialog the
// initial values are used as they are. The dialog runs before the transaction, so rendering is not
// held up while the user decides.
bool EditService::createScene(const SceneValues& initial)
{
    SceneValues values = initial;
    if (hooks.sceneDialog && !hooks.sceneDialog(u"シーンを作成", values, true))
        return false;
    checkSceneValues(values, "Edit::EditService::createScene");
    const int32_t id = project.getFreeSceneId();
    UpdateSection section;
    beginEdit(section);
    section.sceneChanged = true;
    section.sceneId = uint32_t(id);
    // Creates the scene as well, so from here on currentScene is the new one and takes the values
    // below.
    selectScene(id);
    currentScene->setName(values.name);
    currentScene->width = values.width;
    currentScene->height = values.height;
    currentScene->videoRate = values.rate;
    currentScene->videoScale = values.scale;
    currentScene->audioRate = values.audioRate;
    logCurrentScene("Edit::EditService::createScene", "set current scnene (create) [%s](%d)");
    return true;
}

void EditService::renameScene(int32_t id)
{
    auto scene = project.getScene(id);
    if (!scene || !hooks.inputString)
        return;
    std::u16string text = scene->name;
    if (!hooks.inputString(u"シーン名を変更", text))
        return;
    UpdateSection section;
    beginEdit(section);
    section.sceneChanged = true;
    // The event carries the id of the scene on display, not of the renamed one, because renaming
    // does not switch scenes.
    section.sceneId = uint32_t(currentScene->id);
    scene->setName(text);
    System::Log::info("Edit::EditService::renameScene", "update scnene name [%s](%d)", utf8(scene->name).c_str(), id);
}

void EditService::settingScene(int32_t id, const SceneValues& initial)
{
    auto scene = project.getScene(id);
    if (!scene)
        return;
    SceneValues values = initial;
    if (hooks.sceneDialog && !hooks.sceneDialog(u"シーンの設定", values, true))
        return;
    // Checked before the transaction opens, so a rejected setting leaves the scene untouched.
    checkSceneValues(values, "Edit::EditService::settingScene");
    UpdateSection section;
    beginEdit(section);
    section.sceneChanged = true;
    section.sceneId = uint32_t(currentScene->id);
    scene->setName(values.name);
    scene->videoRate = values.rate;
    scene->videoScale = values.scale;
    scene->width = values.width;
    scene->height = values.height;
    scene->audioRate = values.audioRate;
    System::Log::info("Edit::EditService::settingScene", "update scnene setting [%s](%d)", utf8(scene->name).c_str(), id);
}

void EditService::duplicateScene(int32_t id)
{
    auto source = project.getScene(id);
    if (!source || !hooks.inputString)
        return;
    std::u16string name;
    if (!hooks.inputString(u"シーンを複製", name))
        return;
    UpdateSection section;
    beginEdit(section);
    section.sceneChanged = true;
    section.sceneId = uint32_t(currentScene->id);
    // The copy gets a free id, but currentScene stays as it is: duplicating does not switch to the
    // new scene.
    auto copy = project.getOrCreateScene(project.getFreeSceneId());
    // The copy sits right after its source; the scenes after the source move down one.
    for (auto& [sceneId, scene] : project.scenes)
        if (scene != copy && scene->displayOrder >= source->displayOrder + 1)
            ++scene->displayOrder;
    // With orders 0, 1 and 2 and the first scene as source, the others have moved to 2 and 3, and
    // the copy takes the free place 1.
    copy->displayOrder = source->displayOrder + 1;
    copy->setName(name);
    copy->copyFrom(*source);
    System::Log::info("Edit::EditService::duplicateScene", "duplicate scnene [%s]", utf8(copy->name).c_str());
}

void EditService::deleteScene(int32_t id)
{
    // Scene 0 cannot be deleted. It is the one the service falls back to when the current scene is
    // removed or the project is cleared.
    if (id == 0)
        return;
    const bool current = id == currentScene->id;
    if (currentScene->lastFrame > 0
        && !askOkCancel(current ? u"現在のシーンを削除しますか？" : u"シーンを削除しますか？"))
        return;
    System::Log::info("Edit::EditService::deleteScene", "delete scnene (%d)", id);
    UpdateSection section;
    beginEdit(section);
    section.sceneChanged = true;
    // The current scene is left before it is deleted, so neither currentScene nor the undo
    // service's history pointer refers to it afterwards.
    if (current) {
        section.sceneId = 0;
        selectScene(0);
        logCurrentScene("Edit::EditService::deleteScene", "set current scnene [%s](%d)");
    } else {
        section.sceneId = uint32_t(currentScene->id);
    }
    project.deleteScene(id);
}

// --- project ---

bool EditService::confirmDiscard()
{
    // Goes ahead without a question when a restart has been requested or nothing is unsaved.
    // Without an undo service there is no record of changes, so that counts as unmodified.
    if (System::restartRequested || !undoService || !undoService->isModified())
        return true;
    return askOkCancel(u"現在の編集データは破棄されますがよろしいですか？");
}

// Opens and closes a transaction of its own, so callers such as loadProject must begin theirs
// after it returns. It asks nothing; confirmDiscard belongs before it.
void EditService::clearProject()
{
    UpdateSection section;
    beginEdit(section);
    if (undoService)
        undoService->setModified(false);
    objectClipboard.clear();
    project.clear();
    section.projectLoaded = true;
    section.sceneChanged = true;
    section.sceneId = 0;
    // The project has just been emptied, so this creates a new scene 0 and points the undo service
    // at its history.
    selectScene(0);
    logCurrentScene("Edit::EditService::clearProject", "set current scnene [%s](%d)");
}

bool EditService::createProject()
{
    if (!confirmDiscard())
        return false;
    // Used when there is no setting service: 1920 by 1080 at 30 / 1 frames per second, with 44100
    // Hz audio.
    SceneValues values{{}, 1920, 1080, 30, 1, 44100};
    auto* settings = Setting::SettingService::get();
    if (settings) {
        const auto& edit = settings->edit();
        values = {{}, edit.projectWidth, edit.projectHeight, edit.projectVideoRate, edit.projectVideoScale, edit.projectAudioRate};
    }
    if (hooks.sceneDialog && !hooks.sceneDialog(u"プロジェクトを新規作成", values, false))
        return false;
    // Cancelling and invalid values are both dealt with before clearProject, so the open project
    // survives them.
    checkSceneValues(values, "Edit::EditService::createProject");
    clearProject();
    System::Log::info("Edit::EditService::createProject", "create project file");
    {
        // A second transaction, possible because the one inside clearProject has ended. The new
        // scene gets its size and rates here.
        UpdateSection section;
        beginEdit(section);
        section.sceneChanged = true;
        section.sceneId = 0;
        selectScene(0);
        logCurrentScene("Edit::EditService::createProject", "set current scnene [%s](%d)");
        currentScene->width = values.width;
        currentScene->height = values.height;
        currentScene->videoRate = values.rate;
        currentScene->videoScale = values.scale;
        currentScene->audioRate = values.audioRate;
        backupFiles->updateTimer(autoBackup != 0, autoBackupInterval, autoBackupFileMax);
    }
    // The accepted values become the proposal for the next new project.
    if (settings) {
        auto& edit = settings->edit();
        edit.projectWidth = values.width;
        edit.projectHeight = values.height;
        edit.projectVideoRate = values.rate;
        edit.projectVideoScale = values.scale;
        edit.projectAudioRate = values.audioRate;
    }
    return true;
}

// The file is checked and the user asked before the open project is cleared. From then on there is
// no way back: if reading fails, the result is an empty project and false.
bool EditService::loadProject(const std::u16string& path, bool confirm, bool adoptPath)
{
    const std::u16string expanded = System::FileName::expand(path);
    if (!isRegularFile(expanded)) {
        System::showErrorBox(Event::fileErrorText(u"指定のファイルが存在しません", expanded));
        return false;
    }
    if (confirm && !confirmDiscard())
        return false;
    // Must finish before beginEdit below, as it takes the same lock.
    clearProject();
    System::Log::info("Edit::EditService::loadProject", "load project file : %s", utf8(path).c_str());
    setFooter(u"Loading...");
    bool loaded = true;
    UpdateSection section;
    beginEdit(section);
    try {
        project.load(expanded);
    } catch (const std::exception& e) {
        System::Log::error("Edit::EditService::loadProject", "project file not loaded: %s\n%s", utf8(path).c_str(),
            e.what());
        // Drops whatever was read before the failure, so no half-loaded project remains. The code
        // after the catch then selects a scene as usual.
        project.clear();
        Event::postError(Event::fileErrorText(u"プロジェクトの読み込みに失敗しました", expanded,
            failureReason(e.what(), utf8(expanded))));
        loaded = false;
    }
    if (loaded && adoptPath) {
        // A stored path naming another file means the project was moved or copied, and the file
        // paths in its effect items may need to follow. A difference in ASCII case alone does not
        // count as a move.
        if (hasFileName(project.path) && !equalsIgnoringCase(project.path, expanded))
            // Asked as every question of the service is: the other windows are disabled while
            // the box shows, and nothing else can start an edit while this one holds the lock.
            project.updateEffectItemFilePath(expanded, [this](const char16_t* text) { return askOkCancel(text); });
        project.path = expanded;
    }
    // Set after a failed load too, since the panes must then show the emptied project.
    section.projectLoaded = true;
    section.sceneChanged = true;
    section.sceneId = uint32_t(project.displayScene);
    selectScene(project.displayScene);
    logCurrentScene("Edit::EditService::loadProject", "set current scnene [%s](%d)");
    setFooter(u"");
    if (loaded)
        projectFiles->add(project.path);
    return loaded;
}

void EditService::writeProjectFile(const std::u16string& path)
{
    System::Log::info("Edit::EditService::saveProject", "save project file : %s", utf8(path).c_str());
    // Handlers run before the file is written, so what they store in the project is part of it. An
    // exception that leaves this call reaches saveProject with the file not yet written.
    if (eventService)
        eventService->list<Event::kProjectSaved>().fireUntilThrow();
    project.save(System::FileName::expand(path));
}

// Failures are reported and returned as false instead of thrown. Quiet saves, such as backups,
// leave the footer and the project history alone.
bool EditService::saveProject(const std::u16string& path, bool quiet)
{
    if (!quiet)
        setFooter(u"Saving...");
    bool saved = true;
    try {
        writeProjectFile(path);
        // Only a save to the project's own file makes the edits safe; backups and the
        // resume and restart copies leave the question of unsaved changes open.
        if (undoService && !project.path.empty()
            && System::FileName::expand(path) == System::FileName::expand(project.path))
            undoService->setModified(false);
    } catch (const std::exception&) {
        Event::postError(u"プロジェクトの保存に失敗しました");
        saved = false;
    }
    if (!quiet) {
        setFooter(u"");
        // The history receives only files that were really written.
        if (saved)
            projectFiles->add(path);
    }
    return saved;
}

bool EditService::saveProjectAs()
{
    if (!hooks.saveFileDialog)
        return false;
    auto chosen = hooks.saveFileDialog(project.path);
    if (!chosen)
        return false;
    if (*chosen == project.path)
        return saveProject(*chosen, false);
    {
        // The path changes in a short transaction that ends before the save. It has to change
        // first, because saveProject clears the modified mark only when the target equals
        // project.path.
        UpdateSection section;
        beginEdit(section);
        section.sceneChanged = true;
        section.sceneId = uint32_t(currentScene->id);
        project.path = System::FileName::expand(*chosen);
    }
    return saveProject(*chosen, false);
}

bool EditService::save()
{
    // A project without a file name yet goes through the dialog instead.
    if (hasFileName(project.path))
        return saveProject(project.path, false);
    return saveProjectAs();
}

bool EditService::loadPloScene(const std::u16string& path)
{
    UpdateSection section;
    beginEdit(section);
    const int32_t id = project.getFreeSceneId();
    auto scene = project.getOrCreateScene(id);
    // The scene has to exist before it can be filled, so a failed import removes it again. The
    // current scene has not been switched by then and no flag is set, so closing the section
    // reports no scene change.
    try {
        ProjectConvert::loadSceneFromPlo(*scene, path);
    } catch (const std::exception&) {
        project.deleteScene(id);
        Event::postError(u"シーンの読み込みに失敗しました");
        return false;
    }
    section.sceneChanged = true;
    section.sceneId = uint32_t(id);
    selectScene(id);
    logCurrentScene("Edit::EditService::updateScene", "set current scnene [%s](%d)");
    return true;
}

// --- selection, focus and frame ---

void EditService::setFocusObject(const ObjectRef& object)
{
    // Setting the same object again, or clearing an empty focus, sends no event.
    if (currentScene->focusObject == object)
        return;
    currentScene->focusObject = object;
    if (eventService)
        eventService->list<Event::kFocusObjectChanged>().fire(currentScene->focusObject);
}

// Returns whether the selection changed. Passing false for notify lets a caller add several
// objects and send a single event itself.
bool EditService::addToSelection(const ObjectRef& object, bool notify)
{
    if (object->selected)
        return false;
    currentScene->selection.add(object, *currentScene);
    if (notify && eventService)
        eventService->list<Event::kSelectionChanged>().fire();
    return true;
}

void EditService::selectObject(void* control, const ObjectRef& object, bool withGroup)
{
    // Either branch stops when nothing was added, so an object already selected does not claim the
    // input below.
    if (withGroup) {
        if (!currentScene->selection.addWithGroup(object, *currentScene))
            return;
        if (eventService)
            eventService->list<Event::kSelectionChanged>().fire();
    } else if (!addToSelection(object, true)) {
        return;
    }
    constexpr int kCtrlMode = 17;
    // A negative mode means that no control owns the input yet. An existing owner is not replaced.
    if (hooks.inputOwnerMode && hooks.setInputOwner && hooks.inputOwnerMode() < 0)
        hooks.setInputOwner(control, kCtrlMode);
}

void EditService::claimInputOwner(void* control)
{
    // With fewer than two objects selected there is no multiple selection to keep or give up.
    if (currentScene->selection.objects.size() < 2)
        return;
    constexpr int kCtrlMode = 17;
    constexpr int kFocusMode = 0x10000;
    const int mode = hooks.inputOwnerMode ? hooks.inputOwnerMode() : -1;
    // A click that may still extend the selection (Ctrl held, or typing into a control)
    // leaves it to the owner of that input; any other click starts a new selection.
    auto keep = [&](int wanted) {
        // With no owner, the control takes the input and the selection stays. With one, the
        // selection stays only if it owns the input in the wanted mode. For example, Ctrl held
        // under a focus-mode owner fails the first test below but can still pass the second
        // through the keyboard focus.
        if (mode < 0) {
            if (hooks.setInputOwner)
                hooks.setInputOwner(control, wanted);
            return true;
        }
        return mode == wanted;
    };
    if (hooks.isCtrlHeld && hooks.isCtrlHeld() && keep(kCtrlMode))
        return;
    if (hooks.hasKeyboardFocus && hooks.hasKeyboardFocus() && keep(kFocusMode))
        return;
    // Reached when neither Ctrl nor the keyboard focus gave a reason to keep the selection.
    currentScene->selection.clear();
    if (eventService)
        eventService->list<Event::kSelectionChanged>().fire();
}

} // namespace Edit
