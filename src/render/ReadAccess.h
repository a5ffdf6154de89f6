#pragma once
// The render workers' hold on the project for one frame or audio block: the edit lock taken
// shared, then the current scene. Unlike the edit service's read transaction it registers
// nothing with the event service, whose lists belong to the main thread. Renders that an
// effect starts inside a frame take none: they run under the hold of the frame that
// started them.
#include <functional>

#include "edit/EditLock.h"
#include "edit/Scene.h"

namespace Edit {
class EditService;
}

namespace Worker {
class WorkerThread;
}

namespace Render {

// Where the workers find the project: its lock and its current scene.
struct ProjectSource {
    Edit::EditLock* lock = nullptr;
    std::function<Edit::SceneRef()> currentScene;

    static ProjectSource of(Edit::EditService& service);
    // The edit service of the running program; an empty source when there is none.
    static ProjectSource current();
};

class ReadAccess {
public:
    // Waits for the shared lock, then takes the scene that is current under it. Without a
    // lock the access holds nothing and has no scene. A thread that holds the access
    // already (a render started inside a frame) uses that one: locking again could wait
    // behind a writer that waits for this very thread.
    explicit ReadAccess(const ProjectSource& source);
    // Releases the scene, then the lock.
    ~ReadAccess();
    ReadAccess(const ReadAccess&) = delete;
    ReadAccess& operator=(const ReadAccess&) = delete;

    const Edit::SceneRef& scene() const { return current; }
    // False when the access of an enclosing render on this thread is used.
    bool ownsLock() const { return lock != nullptr; }

    // Lends the access to the thread of a worker whose tasks the holder waits for before it
    // lets the access go (the drawing of a frame): a render those tasks start uses it instead
    // of locking again, which would wait behind a writer that waits for the holder.
    class Loan {
    public:
        Loan(const ReadAccess& access, const Worker::WorkerThread& borrower);
        ~Loan();
        Loan(const Loan&) = delete;
        Loan& operator=(const Loan&) = delete;

    private:
        const Edit::EditLock* lock;
        const Worker::WorkerThread* borrower;
    };

private:
    Edit::EditLock* lock;
    const Edit::EditLock* enclosing = nullptr;
    // The lock of the enclosing hold this access uses instead of its own, if so.
    const Edit::EditLock* enclosingHold = nullptr;
    Edit::SceneRef current;
};

} // namespace Render
