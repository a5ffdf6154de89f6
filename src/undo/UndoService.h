#pragma once
// Undo by snapshots. An edit hands each target to a maker before it changes it; the end of
// the edit transaction commits the pending items into one step of the current scene's
// history. Undo writes the before snapshots of the newest step back, redo the after ones.
#include <cstdint>
#include <functional>
#include <memory>

#include "system/Config.h"
#include "system/Log.h"
#include "system/Service.h"
#include "undo/UndoItem.h"

namespace Effect {
class EffectBase;
}
namespace Edit {
class Object;
struct Layer;
} // namespace Edit
namespace Component {
class ColorSettingSource;
}

namespace Undo {

class UndoService : public System::Service<UndoService> {
public:
    // Runs a body inside a new edit transaction; mode 1 is the text-window pair, whose
    // transaction clears refreshSetting and refreshTimeSetting again before it ends.
    using TransactionRunner = std::function<void(int mode, const std::function<void(UpdateFlags&)>& body)>;

    UndoService();
    ~UndoService();

    // The edit service points the service at the current scene's history and tells it how
    // to open a transaction.
    void setHistory(UndoHistory* history) { current = history; }
    UndoHistory* history() const { return current; }
    void setTransactionRunner(TransactionRunner runner) { transactionRunner = std::move(runner); }

    // Opens the step of a transaction (the caller keeps the transaction's flag).
    void openStep();
    bool isRecording() const { return recording; }

    // Makers: take the before snapshot now and queue the item.
    void addObjectUpdate(const std::shared_ptr<Edit::Object>& object);
    void addObjectCreate(const std::shared_ptr<Edit::Object>& object);
    void addObjectDelete(const std::shared_ptr<Edit::Object>& object);
    void addObjectSection(const std::shared_ptr<Edit::Object>& object);
    void addObjectGroup(const std::shared_ptr<Edit::Object>& object);
    void addObjectEffect(const std::shared_ptr<Edit::Object>& object);
    void addObjectFlag(const std::shared_ptr<Edit::Object>& object);
    void addObjectLayerRange(const std::shared_ptr<Edit::Object>& object);
    void addEffectUpdate(const std::shared_ptr<Effect::EffectBase>& effect);
    void addLayerUpdate(const std::shared_ptr<Edit::Layer>& layer);
    void addColorSetting(const Component::ColorSettingSource& component);
    // Items that panes build themselves (layer moves, inserted layers, the colour setting).
    void addItem(std::unique_ptr<UndoItem> item);

    void commit();
    void undo();
    void redo();
    bool undoText(const void* effectItem);
    bool redoText(const void* effectItem);
    static bool isSingleEffectItemStep(const UndoItemList& step, const void* effectItem);

    bool canUndo() const { return current && current->undone < current->steps.size(); }
    bool canRedo() const { return current && current->undone > 0; }

    bool isModified() const { return modified; }
    void setModified(bool on) { modified = on; }
    // Steps added to the project since the last snapshot of the recovery copy.
    uint64_t changeCount() const { return changes; }

    int32_t undoMax = 100;

private:
    void apply(bool isUndo, int mode, const char* place, System::Log::Format<int> format);

    System::Config::Section config{"Undo"};
    System::Config::Int configUndoMax{config, "UndoMax", &undoMax, 100};
    System::Config::SectionSaver configSaver;
    UndoHistory* current = nullptr;
    UndoItemList pending;
    bool modified = false;
    bool recording = false;
    uint64_t changes = 0;
    TransactionRunner transactionRunner;
};

} // namespace Undo
