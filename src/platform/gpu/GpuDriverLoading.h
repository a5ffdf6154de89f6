#pragma once
// Loading the Vulkan drivers ahead of the device.
#include <future>
#include <memory>

#include "platform/gpu/GpuDevice.h"

namespace Platform {

// Starts loading the Vulkan drivers and listing their devices on a thread of its own, so that
// the program's start-up goes on meanwhile; the first GpuDevice made waits for it and finds
// the drivers loaded. Calls after the first change nothing.
void startGpuDriverLoading();
// Waits for that thread to end; before the program returns from main, also when start-up
// failed before any device was made.
void endGpuDriverLoading();

// Has that thread make the first device once the drivers are loaded; the device, or what
// its constructor threw, comes through the future. An invalid future when no loading was
// started or a device was asked for already: the caller makes its device itself.
std::future<std::unique_ptr<GpuDevice>> makeGpuDeviceAhead(const GpuDeviceOptions& options);

} // namespace Platform
