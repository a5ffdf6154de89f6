#pragma once
// A short message to the user outside the program's windows: the desktop's notification
// service over D-Bus, else a balloon of a notification-area icon, else only the log.
#include <cstdint>
#include <string>

namespace Platform {

enum class NotificationRoute { Desktop, Tray, Log };

// replaces: the id of a shown notification this one takes the place of (0: none); id: the
// new notification's id (0 when it went elsewhere).
NotificationRoute showNotification(const std::u16string& title, const std::u16string& text, int32_t timeoutMs,
    uint32_t replaces, uint32_t& id);
void closeNotification(uint32_t id);

} // namespace Platform
