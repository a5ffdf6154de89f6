#pragma once
// What the three state tables share: numbered entries, each made on the device by its
// generator the first time it is asked for, from the row of the table's descriptions.
#include <array>
#include <functional>
#include <memory>

#include "platform/gpu/GpuDevice.h"
#include "shader/ComResource.h"

namespace Shader {

// Runs make on the process's device; a failure becomes the program's exception naming call.
std::shared_ptr<void> makeDeviceState(const char* call, const char* place,
    const std::function<std::shared_ptr<void>(Platform::GpuDevice&)>& make);

template <class T, int N>
class StateTable {
public:
    static constexpr int kCount = N;

    Media::ComResource<T>& operator[](int index) { return entries.at(index); }

    // Releases every made state (before the device goes).
    void releaseAll()
    {
        for (auto& e : entries)
            e.release();
    }
    // Entries made so far (tests of first-use creation).
    int createdCount() const
    {
        int n = 0;
        for (const auto& e : entries)
            n += e.created();
        return n;
    }

protected:
    // Entry i gets a generator that makes descriptions[i] with make(device, description).
    template <class Desc, class Make>
    void setGenerators(const Desc* descriptions, const char* call, const char* place, Make make)
    {
        for (int i = 0; i < N; ++i)
            entries[i].setGenerator([=, d = &descriptions[i]] {
                return std::static_pointer_cast<T>(makeDeviceState(call, place,
                    [&](Platform::GpuDevice& device) { return std::shared_ptr<void>(make(device, *d)); }));
            });
    }

    std::array<Media::ComResource<T>, N> entries;
};

} // namespace Shader
