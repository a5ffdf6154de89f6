#pragma once
#include <cstddef>
#include <functional>
#include <string>

namespace System::Log {

// While one lives, the lines its thread logs beyond `lines` are dropped, and the first one
// dropped is replaced by one WARN line under `source` saying so: one script run that logs
// in a loop (a failing call, each failure an ERROR line) cannot fill the disk. A quota made
// while another lives on the thread (a nested run) shares the outer one.
class LineQuota {
public:
    LineQuota(std::string source, size_t lines);
    ~LineQuota();
    LineQuota(const LineQuota&) = delete;
    LineQuota& operator=(const LineQuota&) = delete;

    // Whether the thread may log one more line (counting it); the note goes out the first
    // time it may not.
    static bool take(const std::function<void(const char* source, const char* note)>& note);

private:
    std::string source;
    size_t left;
    bool noted = false;
    bool outermost;
};

} // namespace System::Log
