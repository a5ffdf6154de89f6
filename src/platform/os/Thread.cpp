/*
 * Names the calling thread through pthread, whose returned error number is moved into errno.
 */
#include "platform/os/Thread.h"

#include <cerrno>
#include <cstring>
#include <pthread.h>

namespace Platform {

bool setCurrentThreadName(const char* name)
{
    char shortName[16] = {};
    // A null name becomes empty; the last byte stays zero.
    std::strncpy(shortName, name ? name : "", sizeof(shortName) - 1);
    int result = pthread_setname_np(pthread_self(), shortName);
    if (result != 0) {
        errno = result;
        return false;
    }
    return true;
}

} // namespace Platform
