#pragma once
// The steps of an automation run (TARVOK2_AUTOMATION_ANSWERS): once start-up has finished
// and the project of the command line is open, each step runs after the previous one has
// returned and its export has ended; after the last one, once the frames the steps asked
// for are rendered, the main window closes as the close command does. Without steps nothing happens (the run lasts until SIGTERM).
#include <cstddef>

#include "system/Timer.h"
#include "window/WindowMenuManager.h"

namespace Menu {

class AutomationSteps {
public:
    explicit AutomationSteps(Window::WindowMenuManager& bar) : bar(bar) {}
    // Posts the first step to the main loop.
    void start();

private:
    void runNext();

    Window::WindowMenuManager& bar;
    size_t next = 0;
    bool rendersDone = false;
    System::Timer wait;
};

} // namespace Menu
