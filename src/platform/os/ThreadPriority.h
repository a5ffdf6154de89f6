#pragma once
// Thread priorities as the setting files store them (the Windows scale: -2 lowest to 2
// highest, -15 idle, 15 time critical) applied to the calling thread.

namespace Platform {

// Applies the priority to the calling thread through its nice value. Returns false and
// leaves errno set when the value is not one of the known levels (EINVAL) or the system
// refuses the change (raising the priority usually needs privileges).
bool setCurrentThreadPriority(int windowsPriority);

// The nice value that stands for a priority level, or false for an unknown level.
bool niceValueForPriority(int windowsPriority, int& nice);

} // namespace Platform
