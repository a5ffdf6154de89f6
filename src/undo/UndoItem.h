#pragma once
// One undoable change: a target and two snapshots of the aspect that changed. The before
// snapshot is taken when the item is made, the after snapshot when the step commits.
#include <deque>
#include <memory>
#include <vector>

#include "undo/UpdateFlags.h"

namespace Undo {

class UndoItem {
public:
    virtual ~UndoItem() = default;
    // Takes the after snapshot; false when nothing changed (the item is then dropped).
    virtual bool commit() = 0;
    virtual void captureBefore() = 0;
    virtual void captureAfter() = 0;
    virtual void undo(UpdateFlags& section) = 0;
    virtual void redo(UpdateFlags& section) = 0;
};

// The items of one step in recording order.
class UndoItemList {
public:
    std::vector<std::unique_ptr<UndoItem>> items;
    void clear() { items.clear(); }
    bool empty() const { return items.empty(); }
    size_t size() const { return items.size(); }
};

// A snapshot kind for one target type: capture from the target, restore into it (raising
// the transaction's flags), compare two snapshots, and optionally free what is equal.
//   struct Data { void capture(const Target&); void restore(Target&, UpdateFlags&) const;
//                 bool operator==(const Data&) const; static void reduce(Data&, Data&) {} };
template <class Target, class Data>
class UndoItemTemplate : public UndoItem {
public:
    explicit UndoItemTemplate(std::shared_ptr<Target> target) : target(std::move(target)) {}

    bool commit() override
    {
        captureAfter();
        if (before == after)
            return false;
        Data::reduce(before, after);
        return true;
    }
    void captureBefore() override { before.capture(*target); }
    void captureAfter() override { after.capture(*target); }
    void undo(UpdateFlags& section) override { before.restore(*target, section); }
    void redo(UpdateFlags& section) override { after.restore(*target, section); }

    std::shared_ptr<Target> target;
    Data before;
    Data after;
};

// The steps of one scene, newest first; the first `undone` steps have been undone.
struct UndoHistory {
    std::deque<std::unique_ptr<UndoItemList>> steps;
    size_t undone = 0;
    void clear()
    {
        steps.clear();
        undone = 0;
    }
};

} // namespace Undo
