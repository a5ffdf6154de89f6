#pragma once
// The owner of 2D drawing: the font registry, filled when the service is built, and the one
// lock under which render workers draw into shared images and shared drawing resources
// are made on first use.
#include <memory>
#include <mutex>

#include "media/FontManager.h"
#include "system/Service.h"

namespace Media {

class Direct2DService : public System::Service<Direct2DService> {
public:
    Direct2DService();
    ~Direct2DService();

    // The acquired service; throws when it is not acquired.
    static Direct2DService& Get();

    FontManager& fontManager() { return *fonts; }
    // Held while a worker draws into an image and while shared resources are created.
    std::recursive_mutex& drawMutex() { return mutex; }

private:
    std::unique_ptr<FontManager> fonts;
    std::recursive_mutex mutex;
};

// Base of the classes that draw: holds the service.
class Direct2DInstance {
protected:
    Direct2DService* service = Direct2DService::get();
};

} // namespace Media
