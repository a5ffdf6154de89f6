#pragma once
// The typed queue of work for the main thread. Other threads never touch the user
// interface; they post a function object, which the main thread runs in order inside its
// loop (guarded: an exception ends the loop). Only this process can post: nothing from
// outside reaches the queue.
#include <functional>

namespace Platform {

// Opens the queue (main thread; the main window does it when it is created) and closes
// it (its destruction). Work still queued when the queue closes is destroyed unrun.
void openMainThreadQueue();
void closeMainThreadQueue();
bool mainThreadQueueOpen();

// Any thread. False when the queue is closed; the function is then destroyed at once.
bool postToMainThread(std::function<void()> work);

bool isMainThread();

// Runs queued work now (tests, and modal waits on the main thread).
void processPosted();

} // namespace Platform
