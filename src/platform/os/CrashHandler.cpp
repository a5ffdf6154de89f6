#include "platform/os/CrashHandler.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Fixed buffers: the handler must not allocate.
char snapshot[4096];
char recovery[4096];
char resume[4096];
struct sigaction previous[sizeof(kSignals) / sizeof(kSignals[0])];
bool installed = false;

void onFatalSignal(int signal, siginfo_t* info, void* context)
{
    for (size_t i = 0; i < sizeof(kSignals) / sizeof(kSignals[0]); ++i) {
        if (kSignals[i] != signal)
            continue;
        // A handler installed before this one (the fault guard of plugin calls) goes
        // first: a fault it catches jumps away and never reaches the lines below.
        const struct sigaction& before = previous[i];
        if ((before.sa_flags & SA_SIGINFO) && before.sa_sigaction)
            before.sa_sigaction(signal, info, context);
        else if (!(before.sa_flags & SA_SIGINFO) && before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN)
            before.sa_handler(signal);
    }
    if (snapshot[0] && recovery[0] && ::link(snapshot, recovery) == 0 && resume[0]) {
        // A resume project written after the snapshot (by an editor beside this one) is
        // the newer state and stays.
        struct stat made {}, kept {};
        if (::stat(snapshot, &made) == 0 && ::stat(resume, &kept) == 0
            && (kept.st_mtim.tv_sec < made.st_mtim.tv_sec
                || (kept.st_mtim.tv_sec == made.st_mtim.tv_sec && kept.st_mtim.tv_nsec <= made.st_mtim.tv_nsec)))
            (void)::unlink(resume);
    }
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    ::sigaction(signal, &defaults, nullptr);
    // Delivered when the handler returns, with the default action.
    ::raise(signal);
}

} // namespace

void installCrashHandler(const std::string& snapshotPath, const std::string& recoveryPath,
    const std::string& resumePath)
{
    if (snapshotPath.size() >= sizeof(snapshot) || recoveryPath.size() >= sizeof(recovery))
        return;
    std::memcpy(snapshot, snapshotPath.c_str(), snapshotPath.size() + 1);
    std::memcpy(recovery, recoveryPath.c_str(), recoveryPath.size() + 1);
    // Too long a resume path: the next start removes the file instead.
    if (resumePath.size() < sizeof(resume))
        std::memcpy(resume, resumePath.c_str(), resumePath.size() + 1);
    else
        resume[0] = '\0';
    if (installed)
        return;
    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO;
    for (size_t i = 0; i < sizeof(kSignals) / sizeof(kSignals[0]); ++i)
        ::sigaction(kSignals[i], &action, &previous[i]);
    installed = true;
}

void removeCrashHandler()
{
    if (!installed)
        return;
    for (size_t i = 0; i < sizeof(kSignals) / sizeof(kSignals[0]); ++i)
        ::sigaction(kSignals[i], &previous[i], nullptr);
    installed = false;
}

int currentProcessId() { return int(::getpid()); }

namespace {
std::string readSmallFile(const std::string& path)
{
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    return text;
}
} // namespace

bool isProcessRunning(int pid)
{
    if (pid <= 0 || (::kill(pid, 0) != 0 && errno != EPERM))
        return false;
    const std::string proc = "/proc/" + std::to_string(pid);
    // A dead process waiting to be reaped still answers kill(); its state says otherwise.
    const std::string stat = readSmallFile(proc + "/stat");
    const auto close = stat.rfind(')');
    if (close != std::string::npos && close + 2 < stat.size() && (stat[close + 2] == 'Z' || stat[close + 2] == 'X'))
        return false;
    // A reused id belongs to some other program.
    const std::string comm = readSmallFile(proc + "/comm");
    return comm.empty() || comm == readSmallFile("/proc/self/comm");
}

} // namespace Platform
