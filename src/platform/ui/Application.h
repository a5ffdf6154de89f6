#pragma once
// The Qt application and the main loop's rules: numbers in the "C" locale, Qt's own DPI
// scaling off, the automation mode, and exceptions that never cross Qt's event loop
// (every entry point runs guarded: an exception from a user's action is shown and the
// program goes on; any other is kept, the loop ends, and the program entry rethrows it).
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QApplication;

namespace Platform {

class Application {
public:
    Application(int& argc, char** argv);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // TARVOK2_AUTOMATION=1: message boxes take their default answer and are logged;
    // SIGTERM and SIGINT close the main window like the close command.
    static bool automationMode();
    // Whether popup menus are left out: in automation mode, unless TARVOK2_AUTOMATION_MENUS=1
    // asks for them to open for the input a screen test sends through the X server.
    static bool skipsPopupMenus();
    // Whether template dialogs and file dialogs take the automation answers instead of the
    // user's input: in automation mode, unless TARVOK2_AUTOMATION_DIALOGS=1 asks for them to run
    // for the input a screen test sends through the X server.
    static bool answersDialogs();
    // The program's arguments (without the program name), as UTF-16.
    static std::vector<std::u16string> arguments();

private:
    std::unique_ptr<QApplication> app;
};

// Runs the event loop until quitLoop(); then rethrows an exception kept by guardedCall.
void runLoop();
void quitLoop();
bool loopRunning();

// Runs f; an exception is kept (the first one wins), the loop is told to end, and false
// is returned. Every callback that Qt calls into the program goes through here.
bool guardedCall(const std::function<void()>& f);
// Runs f as a user's action: a menu command, input to a window (a click, a key, a wheel turn,
// a drop), a dialog button, a close or dock request. What it throws is shown by the handler
// bound at start-up and the loop goes on, nested loops (an open dialog or menu) included;
// unwound first runs (guarded) to let go of what the action held, before the box shows.
// Without a handler (start-up, shutdown), and for what is not a std::exception, the rule of
// guardedCall holds. False when f threw.
bool userActionCall(const std::function<void()>& f, const std::function<void()>& unwound = {});
// Shows the text of an exception that ended a user action (null: none).
void setUserActionFailureHandler(std::function<void(const std::string& text)> handler);
// Rethrows and clears the kept exception, if any.
void rethrowLoopException();
bool hasLoopException();

} // namespace Platform
