#pragma once
// Services whose subsystems are not built yet stand here in their start-up places, so the
// order of acquisition and release is already the real one. Each is replaced (and removed
// from this file) by the work that builds it.
#include <cstdint>
#include <memory>
#include <vector>

#include "cache/CacheService.h"
#include "plugin/InputService.h"
#include "system/Config.h"
#include "system/Service.h"
#include "window/WindowMouseService.h"

namespace Component {
struct EffectColorSettingComponent {};
struct EffectTextSettingComponent {};
} // namespace Component
