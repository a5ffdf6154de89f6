#pragma once
// Numbers in the "C" form for the calling thread while the scope lives, whatever the
// process's locale: code we do not control (a script library's formatting and parsing)
// then writes and reads a point as the decimal separator.
#include <clocale>
#include <locale.h>

namespace Platform {

class NumericLocaleScope {
public:
    NumericLocaleScope();
    ~NumericLocaleScope();
    NumericLocaleScope(const NumericLocaleScope&) = delete;
    NumericLocaleScope& operator=(const NumericLocaleScope&) = delete;

private:
    locale_t previous = nullptr;
};

} // namespace Platform
