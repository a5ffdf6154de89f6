/*
 * Remembers which codecs faulted in one set behind a mutex; recording a pair twice changes
 * nothing, and no entry is removed.
 */
#include "media/CodecFaults.h"

#include <mutex>
#include <set>
#include <utility>

namespace Media::CodecFaults {
namespace {
std::mutex mutex;
std::set<std::pair<Kind, uint32_t>> faults;
} // namespace

void record(Kind kind, uint32_t code)
{
    std::lock_guard lock(mutex);
    faults.insert({kind, code});
}

bool faulted(Kind kind, uint32_t code)
{
    std::lock_guard lock(mutex);
    return faults.count({kind, code}) != 0;
}

} // namespace Media::CodecFaults
