/*
 * Carries function objects from other threads to the main thread through Qt's event queue.
 * postToMainThread wraps the work in a WorkEvent for the single receiver, whose event() runs it
 * guarded when the main thread's loop delivers it. The mutex guards the receiver pointer, and a
 * null pointer means the queue is closed.
 */
#include "platform/ui/MainThread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <mutex>

#include "platform/ui/Application.h"

namespace Platform {
namespace {

const QEvent::Type kWorkEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class WorkEvent : public QEvent {
public:
    explicit WorkEvent(std::function<void()> w) : QEvent(kWorkEvent), work(std::move(w)) {}
    std::function<void()> work;
};

class Receiver : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() != kWorkEvent)
            return QObject::event(e);
        auto* w = static_cast<WorkEvent*>(e);
        std::function<void()> work = std::move(w->work);
        guardedCall(work);
        return true;
    }
};

std::mutex queueMutex;
Receiver* receiver = nullptr;

} // namespace

void openMainThreadQueue()
{
    std::lock_guard lock(queueMutex);
    if (!receiver)
        receiver = new Receiver;
}

void closeMainThreadQueue()
{
    // The pointer is cleared under the lock but deleted outside it: destroying queued work may run
    // code that posts, which would deadlock on the held mutex.
    Receiver* r;
    {
        std::lock_guard lock(queueMutex);
        r = receiver;
        receiver = nullptr;
    }
    // Deleting the receiver discards (and destroys) the events still queued for it.
    delete r;
}

bool mainThreadQueueOpen()
{
    std::lock_guard lock(queueMutex);
    return receiver != nullptr;
}

bool postToMainThread(std::function<void()> work)
{
    // The lock is held until the event is posted, so the receiver cannot be deleted between the
    // test and the post.
    std::lock_guard lock(queueMutex);
    if (!receiver)
        return false;
    QCoreApplication::postEvent(receiver, new WorkEvent(std::move(work)));
    return true;
}

bool isMainThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void processPosted()
{
    QCoreApplication::sendPostedEvents(nullptr, kWorkEvent);
}

} // namespace Platform
