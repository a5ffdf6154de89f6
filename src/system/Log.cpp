#include "system/Log.h"

#include "system/LineQuota.h"

#include "system/Text.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>

namespace System::Log {

const Type VERBOSE{"VERBOSE", 1, 0xCCCCCC};
const Type INFO{"INFO", 2, 0xFFFFFF};
const Type WARN{"WARN", 3, 0xFFFF7F};
const Type ERROR{"ERROR", 4, 0xFF7F7F};
const Type SCRIPT{"SCRIPT", 2, 0x7FFF7F};
const Type PLUGIN{"PLUGIN", 2, 0x7FFF7F};

namespace {

constexpr size_t kTextLimit = 1023;

// The installed sink; null while lines are discarded, so that nothing is formatted then.
std::atomic<Sink*> installed{nullptr};
// Lines being delivered now. A swap waits for them before the old sink goes: a thread that
// logs while the program ends (the signal watcher's notes) never writes through a freed
// logger.
std::atomic<int> delivering{0};

// Held by every writer from reading the sink to the end of its line.
class Delivery {
public:
    Delivery() { delivering.fetch_add(1); }
    ~Delivery() { delivering.fetch_sub(1); }
    Delivery(const Delivery&) = delete;
    Delivery& operator=(const Delivery&) = delete;
    Sink* sink() const { return installed.load(); }
};

// Owns the installed sink for the life of the process.
std::unique_ptr<Sink>& sinkStorage()
{
    static std::unique_ptr<Sink> storage;
    return storage;
}

thread_local std::shared_ptr<LineQuota::Shared> threadQuota;

void deliver(Sink& sink, const Type& type, const char* source, std::string_view text)
{
    if (!LineQuota::take([&](const char* from, const char* note) { sink(WARN, from, note); }))
        return;
    char line[kTextLimit + 1];
    size_t size = utf8CutSize(text, kTextLimit);
    std::memcpy(line, text.data(), size);
    line[size] = '\0';
    sink(type, source ? source : "", line);
}

void writeV(const Type& type, const char* source, const char* format, va_list args)
{
    const Delivery delivery;
    Sink* sink = delivery.sink();
    if (!sink)
        return;
    // A few bytes past the limit show whether the cut falls inside a character.
    char buffer[kTextLimit + 5];
    int n = std::vsnprintf(buffer, sizeof(buffer), format, args);
    if (n < 0)
        return;
    deliver(*sink, type, source, std::string_view(buffer, std::min<size_t>(n, sizeof(buffer) - 1)));
}

void writeWide(const Type& type, const char* source, std::u16string_view text)
{
    const Delivery delivery;
    Sink* sink = delivery.sink();
    if (!sink)
        return;
    deliver(*sink, type, source, WideToAnsi(text));
}

} // namespace

LineQuota::LineQuota(std::string source, size_t lines) : outermost(!threadQuota)
{
    if (outermost) {
        shared = std::make_shared<Shared>(std::move(source), lines);
        threadQuota = shared;
    }
}

LineQuota::~LineQuota()
{
    if (outermost)
        threadQuota.reset();
}

std::shared_ptr<LineQuota::Shared> LineQuota::current() { return threadQuota; }

LineQuota::Adopt::Adopt(std::shared_ptr<Shared> adopted) : quota(std::move(adopted)), previous(threadQuota)
{
    threadQuota = quota;
}

LineQuota::Adopt::~Adopt() { threadQuota = std::move(previous); }

bool LineQuota::take(const std::function<void(const char* source, const char* note)>& note)
{
    Shared* quota = threadQuota.get();
    if (!quota)
        return true;
    for (size_t left = quota->left.load(); left > 0;)
        if (quota->left.compare_exchange_weak(left, left - 1))
            return true;
    if (!quota->noted.exchange(true))
        note(quota->source.c_str(), "further log lines of this run dropped");
    return false;
}

void setSink(Sink sink)
{
    std::unique_ptr<Sink> next = sink ? std::make_unique<Sink>(std::move(sink)) : nullptr;
    installed.store(next.get());
    // A writer that read the old sink is still in it; one that comes now reads the new one.
    while (delivering.load() != 0)
        std::this_thread::yield();
    sinkStorage() = std::move(next);
}

#define TARVOK2_LOG_FUNCTION(name, type)                       \
    void name(const char* source, const char* format, ...)     \
    {                                                          \
        va_list args;                                          \
        va_start(args, format);                                \
        writeV(type, source, format, args);                    \
        va_end(args);                                          \
    }                                                          \
    void name##Wide(const char* source, std::u16string_view text) \
    {                                                          \
        writeWide(type, source, text);                         \
    }

TARVOK2_LOG_FUNCTION(verbose, VERBOSE)
TARVOK2_LOG_FUNCTION(info, INFO)
TARVOK2_LOG_FUNCTION(warn, WARN)
TARVOK2_LOG_FUNCTION(error, ERROR)
#undef TARVOK2_LOG_FUNCTION

void script(std::u16string_view source, const char* format, ...)
{
    if (!installed.load(std::memory_order_acquire))
        return;
    std::string narrowSource = WideToAnsi(source);
    va_list args;
    va_start(args, format);
    writeV(SCRIPT, narrowSource.c_str(), format, args);
    va_end(args);
}

void scriptWide(std::u16string_view source, std::u16string_view text)
{
    writeText(SCRIPT, source, text);
}

void writeText(const Type& type, std::u16string_view source, std::u16string_view text)
{
    if (!installed.load(std::memory_order_acquire))
        return;
    writeWide(type, WideToAnsi(source).c_str(), text);
}

void write(const Type& type, const char* source, std::string_view text)
{
    const Delivery delivery;
    if (Sink* sink = delivery.sink())
        deliver(*sink, type, source, text);
}

} // namespace System::Log
