#pragma once
// Loading the Vulkan drivers ahead of the device.

namespace Platform {

// Starts loading the Vulkan drivers and listing their devices on a thread of its own, so that
// the program's start-up goes on meanwhile; the first GpuDevice made waits for it and finds
// the drivers loaded. Calls after the first change nothing.
void startGpuDriverLoading();

} // namespace Platform
