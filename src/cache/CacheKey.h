#pragma once
// The key of every media cache: a source name and an index (a frame, a second of audio,
// or 0). Names are compared code unit by code unit. Scene sources are named "*" and the
// scene id; tracks of multi-track files as Plugin::InputService::MakeMultiTrackFileName.
#include <cstdint>
#include <functional>
#include <string>

#include "system/PreLoadCache.h"

namespace Cache {

struct CacheKey {
    std::u16string name;
    int32_t index = 0;
    bool operator==(const CacheKey& other) const { return index == other.index && name == other.name; }
};

using AudioCacheKey = CacheKey;
using ImageCacheKey = CacheKey;
using ModelCacheKey = CacheKey;
using WaveformCacheKey = CacheKey;

// FNV-1a 64 over the index widened to 64 bits (little-endian), xor FNV-1a 64 over the
// name's UTF-16 code units as little-endian bytes.
struct CacheKeyHash {
    size_t operator()(const CacheKey& key) const
    {
        const int64_t wide = key.index;
        uint8_t bytes[8];
        for (int i = 0; i < 8; ++i)
            bytes[i] = uint8_t(uint64_t(wide) >> (8 * i));
        uint64_t nameHash = 0xcbf29ce484222325ull;
        for (char16_t unit : key.name) {
            const uint8_t pair[2] = {uint8_t(unit), uint8_t(unit >> 8)};
            nameHash = System::fnv1a64(pair, 2, nameHash);
        }
        return size_t(System::fnv1a64(bytes, 8) ^ nameHash);
    }
};

// "*" followed by the id in decimal.
std::u16string makeSceneName(int32_t sceneId);
// The id after a leading "*" (leading decimal digits; 0 when there are none), or 0 for a
// name that is not a scene source.
int32_t getSceneIdFromName(const std::u16string& name);
inline bool isSceneName(const std::u16string& name) { return !name.empty() && name[0] == u'*'; }

} // namespace Cache
