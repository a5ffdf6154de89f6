#pragma once
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace System::Log {

// While one lives, the lines its thread logs beyond `lines` are dropped, and the first one
// dropped is replaced by one WARN line under `source` saying so: one script run that logs
// in a loop (a failing call, each failure an ERROR line) cannot fill the disk. A quota made
// while another lives on the thread (a nested run) shares the outer one. Work the run hands
// to another thread (a picture it waits for, decoded on a cache's worker) logs against the
// same quota there.
class LineQuota {
public:
    LineQuota(std::string source, size_t lines);
    ~LineQuota();
    LineQuota(const LineQuota&) = delete;
    LineQuota& operator=(const LineQuota&) = delete;

    // Whether the thread may log one more line (counting it); the note goes out the first
    // time it may not.
    static bool take(const std::function<void(const char* source, const char* note)>& note);

    struct Shared {
        Shared(std::string source, size_t lines) : source(std::move(source)), left(lines) {}
        const std::string source;
        std::atomic<size_t> left;
        std::atomic<bool> noted{false};
    };
    // The quota the calling thread logs against, or none.
    static std::shared_ptr<Shared> current();

    // While one lives, its thread logs against the quota of the thread that handed it work.
    class Adopt {
    public:
        explicit Adopt(std::shared_ptr<Shared> quota);
        ~Adopt();
        Adopt(const Adopt&) = delete;
        Adopt& operator=(const Adopt&) = delete;

    private:
        std::shared_ptr<Shared> quota;
        std::shared_ptr<Shared> previous;
    };

private:
    std::shared_ptr<Shared> shared;
    bool outermost;
};

} // namespace System::Log
