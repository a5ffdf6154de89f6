/* What the C11 build of the interface header measured, for the C++ test to compare. */
#ifndef TARVOK2_TEST_HEADER_LAYOUT_H
#define TARVOK2_TEST_HEADER_LAYOUT_H
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

struct HeaderLayoutEntry {
    const char* name;
    size_t value;
};

const struct HeaderLayoutEntry* headerLayoutC(size_t* count);

#ifdef __cplusplus
}
#endif
#endif
