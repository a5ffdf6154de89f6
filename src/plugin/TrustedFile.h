#pragma once
// A plugin file the trust list accepted, held open since its digest was taken: what is
// loaded is that open file, never whatever its name leads to later.
#include <memory>
#include <string>

#include "platform/os/FileTrust.h"

namespace Plugin {

struct TrustedFile {
    std::u16string path;
    std::shared_ptr<Platform::HeldFile> file; // null: not trusted

    explicit operator bool() const { return file != nullptr; }
};

} // namespace Plugin
