#include "platform/ui/Application.h"

#include <QApplication>
#include <QEventLoop>
#include <QImageReader>
#include <clocale>
#include <cstdlib>
#include <mutex>

#include "platform/ui/InputSync.h"

namespace Platform {
namespace {
std::exception_ptr keptException;
int loopDepth = 0;
bool quitRequested = false;
std::function<void(const std::string&)> userActionFailure;
} // namespace

Application::Application(int& argc, char** argv)
{
    // Display scaling follows the program's own "HighDpiMode" in device pixels.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    app = std::make_unique<QApplication>(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName("tarvok2");
    // Qt sets the locale from the environment; numbers in files must not follow it.
    std::setlocale(LC_NUMERIC, "C");
    // Images up to the 16384 x 16384 working buffers at 16 bytes a pixel.
    QImageReader::setAllocationLimit(16384 * 16384 / 1024 * 16 / 1024);
    installInputSync();
}

Application::~Application() = default;

bool Application::automationMode()
{
    const char* v = std::getenv("TARVOK2_AUTOMATION");
    return v && std::string(v) == "1";
}

bool Application::skipsPopupMenus()
{
    const char* menus = std::getenv("TARVOK2_AUTOMATION_MENUS");
    return automationMode() && !(menus && std::string(menus) == "1");
}

bool Application::answersDialogs()
{
    const char* dialogs = std::getenv("TARVOK2_AUTOMATION_DIALOGS");
    return automationMode() && !(dialogs && std::string(dialogs) == "1");
}

std::vector<std::u16string> Application::arguments()
{
    std::vector<std::u16string> out;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i)
        out.emplace_back(reinterpret_cast<const char16_t*>(args[i].utf16()), args[i].size());
    return out;
}

void runLoop()
{
    if (!quitRequested && !keptException) {
        ++loopDepth;
        QApplication::exec();
        --loopDepth;
    }
    quitRequested = false;
    rethrowLoopException();
}

void quitLoop()
{
    quitRequested = true;
    QCoreApplication::exit(0);
}

bool loopRunning() { return loopDepth > 0; }

bool guardedCall(const std::function<void()>& f)
{
    try {
        f();
        return true;
    } catch (...) {
        if (!keptException)
            keptException = std::current_exception();
        quitLoop();
        return false;
    }
}

bool userActionCall(const std::function<void()>& f, const std::function<void()>& unwound)
{
    if (!userActionFailure)
        return guardedCall(f);
    std::string text;
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        text = e.what();
    } catch (...) {
        // Not one of the program's failures: it ends the loop as any other would.
        const std::exception_ptr other = std::current_exception();
        return guardedCall([&] { std::rethrow_exception(other); });
    }
    // The action is over, however far it came; the box is shown outside the handler, and no
    // loop is told to end: a dialog or menu open around this one stays for the user.
    if (unwound)
        guardedCall(unwound);
    const std::function<void(const std::string&)> show = userActionFailure;
    guardedCall([&] { show(text); });
    return false;
}

void setUserActionFailureHandler(std::function<void(const std::string& text)> handler)
{
    userActionFailure = std::move(handler);
}

void rethrowLoopException()
{
    if (keptException) {
        std::exception_ptr e = keptException;
        keptException = nullptr;
        std::rethrow_exception(e);
    }
}

bool hasLoopException() { return keptException != nullptr; }

} // namespace Platform
