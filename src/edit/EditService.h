#pragma once
// The process-wide owner of the open project: the project, the current scene, the object
// clipboard, the edit lock, the recent-project and backup histories and the backup timer.
// Every change of edit data runs inside an edit transaction that this service begins.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "edit/EditLock.h"
#include "edit/FileHistory.h"
#include "edit/ObjectList.h"
#include "edit/Project.h"
#include "edit/UpdateSection.h"
#include "system/Config.h"
#include "system/EventService.h"
#include "system/Log.h"
#include "system/Service.h"

namespace Undo {
class UndoService;
}

namespace Edit {

class MenuTarget;
class RecoverySnapshot;

class EditService : public System::Service<EditService>, public Event::EventInstance {
public:
    // The values a scene dialog shows and edits.
    struct SceneValues {
        std::u16string name;
        int32_t width = 0;
        int32_t height = 0;
        int32_t rate = 0;
        int32_t scale = 0;
        int32_t audioRate = 0;
    };

    // A media file as the input service opens it.
    struct MediaInfo {
        bool video = false;
        bool audio = false;
        int32_t width = 0;
        int32_t height = 0;
        int32_t rate = 0;
        int32_t scale = 0;
        int32_t audioRate = 0;
    };

    // The values the backup settings dialog shows and edits.
    struct BackupSettings {
        int32_t editResume = 0;
        int32_t autoBackup = 1;
        int32_t autoBackupInterval = 5;
        int32_t autoBackupFileMax = 20;
        int32_t historyFileMax = 10;
    };

    // What the service asks of the panes, the player, the caches and the dialogs that are
    // built above it. An empty hook is skipped (a dialog hook then takes its default answer).
    struct Hooks {
        std::function<void()> stopPlayback;
        std::function<void()> drainCaches;
        std::function<void(const std::u16string&)> footer;
        std::function<void()> resetSectionDisplay;
        std::function<void()> refreshSetting;
        std::function<void()> refreshSettingState;
        std::function<void(const ObjectRef& changed)> refreshTimeSetting;
        std::function<void()> refreshColorSetting;
        std::function<void()> refreshTextSetting;
        // Scene dialog: true on OK with the values edited; withName adds the name row.
        std::function<bool(const std::u16string& title, SceneValues& values, bool withName)> sceneDialog;
        // Required-text dialog: true on OK with the text edited.
        std::function<bool(const std::u16string& title, std::u16string& text)> inputString;
        std::function<std::optional<std::u16string>(const std::u16string& initial)> saveFileDialog;
        // One-number dialog: true on OK with the value edited.
        std::function<bool(const std::u16string& title, const std::u16string& label, double& value)> inputNumber;
        // Whether Ctrl is held (the input state of the window layer).
        std::function<bool()> isCtrlHeld;
        // The window layer's input dispatcher: the owner's mode (-1 without an owner), making
        // a control the owner, and whether some control holds the keyboard focus.
        std::function<int()> inputOwnerMode;
        std::function<void(void* control, int mode)> setInputOwner;
        std::function<bool()> hasKeyboardFocus;
        // Redraws the preview after its level meter was switched.
        std::function<void()> relayoutPreview;
        // Shows a text in the program's tooltip just below the mouse pointer, hidden at the
        // next mouse move.
        std::function<void(const std::u16string& text)> showToolTip;
        // Alias dialog: true on OK with name and label edited.
        std::function<bool(const std::u16string& title, std::u16string& name, std::u16string& label)> aliasDialog;
        // What the input service reads of a media file; empty when no reader opens it.
        std::function<std::optional<MediaInfo>(const std::u16string& path)> probeMedia;
        // Frame-length dialog: true on OK with the frames edited.
        std::function<bool(const std::u16string& title, int32_t& frames)> frameLengthDialog;
        // OK/Cancel question (already translated); empty: the platform's warning box.
        std::function<bool(const std::u16string& text)> askOkCancel;
        // Backup settings dialog: true on OK with the values edited.
        std::function<bool(const std::u16string& title, BackupSettings& values)> backupSettingDialog;
        // The layer and frame under the mouse pointer while it lies over the timeline's
        // object area; none elsewhere.
        std::function<std::optional<std::pair<int32_t, int32_t>>()> placeUnderPointer;
    };

    // The shared counterpart of the edit transaction, for render workers.
    struct ReadTransaction : Event::EventInstance {
        ReadTransaction() = default;
        ~ReadTransaction();
        ReadTransaction(const ReadTransaction&) = delete;
        ReadTransaction& operator=(const ReadTransaction&) = delete;
        SceneRef scene;
        EditLock* heldLock = nullptr;
    };

    EditService();
    ~EditService();

    Hooks hooks;

    // Transactions.
    void beginEdit(UpdateSection& section);
    void beginRead(ReadTransaction& transaction);
    void endEdit(UpdateSection& section) noexcept;
    EditLock& editLock() { return lock; }
    // Whether an edit transaction holds the lock (a timer can fire inside a dialog it shows).
    bool isEditing() const { return editing; }
    // Counts the transactions that changed edit data (and undo steps taken or replayed).
    uint64_t changeCount() const;

    Project& getProject() { return project; }
    const SceneRef& getCurrentScene() const { return currentScene; }
    Undo::UndoService* getUndoService() const { return undoService; }

    // Scenes.
    void selectScene(int32_t id);
    void updateScene(int32_t id);
    std::u16string getSceneName(int32_t id) const;
    bool newScene();
    bool createScene(const SceneValues& values);
    void renameScene(int32_t id);
    void settingScene(int32_t id, const SceneValues& values);
    void duplicateScene(int32_t id);
    void deleteScene(int32_t id);

    // Project.
    bool confirmDiscard();
    void clearProject();
    bool createProject();
    bool loadProject(const std::u16string& path, bool confirm, bool adoptPath);
    bool saveProject(const std::u16string& path, bool quiet);
    bool saveProjectAs();
    bool save();

    // A new scene sized after a dropped media file, holding one object that loads it.
    bool createSceneFromFile(const std::u16string& path);
    // The current scene takes a dropped movie's size, rate and audio rate.
    void updateSceneSetting(const std::u16string& path);
    // Imports a legacy object file as a new scene and makes it current.
    bool loadPloScene(const std::u16string& path);

    // Context-menu entries: the object edit commands, the group commands and the scene
    // commands for one scene, greyed where they cannot act.
    void buildEditMenu(MenuTarget& menu);
    void buildGroupMenu(MenuTarget& menu);
    void buildSceneMenu(const Scene& scene, MenuTarget& menu);

    // Selection, focus and frame.
    void setFocusObject(const ObjectRef& object);
    bool addToSelection(const ObjectRef& object, bool notify);
    void selectObject(void* control, const ObjectRef& object, bool withGroup);
    void claimInputOwner(void* control);
    void setCurrentFrame(int32_t frame);
    void parseFrameText(const std::u16string& text, int32_t direction);

    // Frame rates through the "FrameRate" table of system.conf.
    static double getFrameRateValue(int32_t rate, int32_t scale);
    static std::pair<int32_t, int32_t> getFrameRateRational(double value);

    // Start-up, recovery and shutdown.
    std::vector<std::pair<int, std::u16string>> parseCommandLine(const std::vector<std::u16string>& arguments);
    void applicationBegin();
    void applicationRecovery();
    void saveResume();
    ProjectHistory& projectHistory() { return *projectFiles; }
    BackupHistory& backupHistory() { return *backupFiles; }
    // The program's arguments (the first is the program); set by the entry before start-up.
    static void setArguments(std::vector<std::u16string> arguments);
    // For a run that only renders the project it is given (a tool beside the editor): no
    // recovery offer, no recovery files of its own and no resume project, so what the
    // editor left for its next start stays as it is.
    static void leaveRecoveryAlone();
    void clearBackupTimer();
    // The restart copy that the next start with "-restart" opens; false when not written.
    bool saveRestartProject();
    // The File menu's history entries: a recent project is opened at its own path; a
    // backup is opened without a path, so that saving asks where to and never writes into
    // the backup folder, whose oldest files are deleted.
    bool openRecentProject(const std::u16string& path);
    bool openBackupProject(const std::u16string& path);
    // The backup settings dialog, and what its OK applies.
    bool settingBackup();
    void applyBackupSettings(const BackupSettings& values);

    // Configuration, section "Edit".
    int32_t editResume = 0;
    int32_t autoBackup = 1;
    int32_t autoBackupInterval = 5;
    int32_t autoBackupFileMax = 20;
    int32_t historyFileMax = 10;
    int32_t layerObjectMoveSnap = 1;
    int32_t anchorObjectMoveSnap = 1;
    int32_t singleClickFocusLayerObject = 1;
    int32_t singleClickFocusAnchorObject = 0;
    int32_t clickLayerObjectSelectGroup = 1;
    int32_t clickAnchorObjectSelectGroup = 1;
    int32_t displayObjectMovePoint = 1;
    int32_t displayObjectCenterAnchor = 0;
    int32_t mouseHoverHideOtherAnchor = 0;
    int32_t addSectionSplitByCursorFrame = 0;
    int32_t fixedMovieTimeRange = 0;
    int32_t moveFrameSelectRangeMode = 1;
    int32_t moveFrameFollowFocusObject = 0;
    std::u16string customMoveFrameA = u"5f";
    std::u16string customMoveFrameB = u"1";
    std::u16string customMoveFrameC = u"30";
    std::u16string customMoveFrameD = u"60";
    std::u16string outputCompleteSoundFile;
    int32_t altLeftClickToRightClick = 0;
    int32_t adjustSceneByDropFile = 0;

    ObjectList objectClipboard{*this};

private:
    void setFooter(const std::u16string& text);
    bool askOkCancel(const char16_t* text);
    // Logs, runs the project-save handlers and writes the project; throws on failure.
    void writeProjectFile(const std::u16string& path);
    void logCurrentScene(const char* place, System::Log::Format<const char*, int32_t> format);

    Undo::UndoService* undoService = nullptr;
    System::Config::Section config{"Edit"};
    std::vector<std::unique_ptr<System::Config::Parameter>> parameters;
    std::unique_ptr<System::Config::SectionSaver> configSaver;
    Project project;
    std::unique_ptr<ProjectHistory> projectFiles;
    std::unique_ptr<BackupHistory> backupFiles;
    SceneRef currentScene;
    EditLock lock;
    std::unique_ptr<RecoverySnapshot> recovery;
    uint64_t editGeneration = 0;
    bool editing = false;
    int languageHandler = -1;
    // Whether the crash path wrote the recovery copy.
    bool recoveryWritten = false;
};

} // namespace Edit
