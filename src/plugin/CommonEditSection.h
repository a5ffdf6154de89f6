#pragma once
// Edit sections for general plugins: the callback runs inside one edit transaction of the
// current scene (exclusive lock, one undo step) and changes the scene only through the
// functions of the EDIT_SECTION table. Object handles are checked against the objects
// that live in the scene, so a stale or made-up handle is refused, never followed.
#include <string>

#include "tarvok2_plugin.h"

namespace Plugin {

class CommonEditSection {
public:
    // Runs the callback as one section (main thread). The transaction ends also when the
    // callback fails; the failure is rethrown afterwards. A library that faulted before
    // is not called (PluginDisabled) and no transaction is begun. called (when given) tells
    // whether the callback was called, also when the run then failed.
    static void run(EDIT_SECTION_CALLBACK callback, bool* called = nullptr);
    static bool isRunning();
    static EDIT_SECTION* table();
};

} // namespace Plugin
