#pragma once
// The PROJECT_FILE table: a general plugin's own key/value texts in the open project,
// used inside its project load and save handlers. Every function acts on the values of the
// plugin whose handler runs (CommonPlugin::currentProjectPlugin). Keys and values that the
// project file could not carry unchanged, negative sizes and null pointers are refused with
// a warning.
#include "tarvok2_plugin.h"

namespace Plugin::PluginProjectData {

PROJECT_FILE table();

// Whether a key or a value can be stored as it is.
bool isAcceptableKey(const char* key);
bool isAcceptableValue(const char* value);

} // namespace Plugin::PluginProjectData
