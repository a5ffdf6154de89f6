/*
 * Converts scene ids to source names and back, so scenes and files can share the same name-keyed
 * caches.
 */
#include "cache/CacheKey.h"

#include <string>

namespace Cache {

std::u16string makeSceneName(int32_t sceneId)
{
    const std::string digits = std::to_string(sceneId);
    std::u16string name{u'*'};
    name.append(digits.begin(), digits.end());
    return name;
}

int32_t getSceneIdFromName(const std::u16string& name)
{
    if (!isSceneName(name))
        return 0;
    int64_t id = 0;
    for (size_t i = 1; i < name.size() && name[i] >= u'0' && name[i] <= u'9'; ++i) {
        id = id * 10 + (name[i] - u'0');
        // Checked after each digit, so id cannot overflow however long the name is.
        if (id > INT32_MAX)
            return 0; // no scene has such an id
    }
    return int32_t(id);
}

} // namespace Cache
