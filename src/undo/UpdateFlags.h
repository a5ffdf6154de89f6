#pragma once
// The part of an edit transaction that changes write to: the scene being edited and the
// refresh flags that the end of the transaction acts on. Undo items raise these when they
// write a snapshot back.
#include <cstdint>
#include <memory>

namespace Edit {
class Object;
class Scene;
} // namespace Edit

namespace Undo {

struct UpdateFlags {
    std::shared_ptr<Edit::Scene> scene;
    bool rebuildScene = false;
    bool refreshSetting = false;
    bool resetSectionDisplay = false;
    bool refreshSettingState = false;
    bool refreshTimeSetting = false;
    bool refreshColorSetting = false;
    bool refreshTextSetting = false;
    bool objectChanged = false;
    bool layerChanged = false;
    bool sceneChanged = false;
    bool focusChanged = false;
    bool frameChanged = false;
    std::shared_ptr<Edit::Object> changedObject;
    uint32_t sceneId = 0;
    bool undoStepOpen = false;

    // Opens the undo step of this transaction once; call before recording undo items.
    void openUndoStep();

    // The four refreshes every change of an object's effects asks for.
    void refreshAllSettings()
    {
        refreshSetting = true;
        refreshTimeSetting = true;
        refreshColorSetting = true;
        refreshTextSetting = true;
    }
};

} // namespace Undo
