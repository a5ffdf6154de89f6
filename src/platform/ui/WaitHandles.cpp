/*
 * Runs callbacks on the event loop when file descriptors become readable, using one
 * QSocketNotifier per descriptor. A notifier's handler first empties the descriptor's counter,
 * then calls the callback through a weak pointer, so a removed entry is no longer called.
 * EventHandle is a descriptor made to be signalled by hand.
 */
#include "platform/ui/WaitHandles.h"

#include <QSocketNotifier>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <sys/eventfd.h>
#include <unistd.h>
#include <unordered_map>

#include "platform/ui/Application.h"

namespace Platform {

struct WaitHandles::Impl {
    struct Entry {
        std::unique_ptr<QSocketNotifier> notifier;
        std::shared_ptr<std::function<void()>> callback;
    };
    std::unordered_map<int, Entry> entries;
};

WaitHandles::WaitHandles() : impl(new Impl) {}

WaitHandles::~WaitHandles()
{
    // Each notifier is released from its unique_ptr, so deleting the map does not delete it too;
    // the event loop frees it later.
    for (auto& [fd, e] : impl->entries)
        e.notifier.release()->deleteLater();
    delete impl;
}

void WaitHandles::add(int fd, std::function<void()> callback)
{
    if (impl->entries.count(fd))
        return;
    Impl::Entry entry;
    entry.callback = std::make_shared<std::function<void()>>(std::move(callback));
    entry.notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    // The callback is held by a shared pointer so that it survives its own removal.
    std::weak_ptr<std::function<void()>> weak = entry.callback;
    QObject::connect(entry.notifier.get(), &QSocketNotifier::activated, [fd, weak] {
        uint64_t count;
        // An unread counter would keep the descriptor readable and fire the notifier again. Three
        // signals before this read give one callback. Errors other than EINTR end the loop, and
        // the callback still runs.
        while (::read(fd, &count, sizeof count) < 0 && errno == EINTR) {
        }
        if (auto cb = weak.lock()) {
            auto keep = cb;
            guardedCall(*keep);
        }
    });
    impl->entries.emplace(fd, std::move(entry));
}

void WaitHandles::remove(int fd)
{
    auto it = impl->entries.find(fd);
    if (it == impl->entries.end())
        return;
    // The notifier may be the one whose signal is running now.
    it->second.notifier->setEnabled(false);
    it->second.notifier.release()->deleteLater();
    impl->entries.erase(it);
}

bool WaitHandles::contains(int fd) const { return impl->entries.count(fd) != 0; }
size_t WaitHandles::size() const { return impl->entries.size(); }

EventHandle::EventHandle() : handle(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    // A constructed handle therefore holds a valid descriptor.
    if (handle < 0)
        throw std::system_error(errno, std::generic_category(), "eventfd");
}

EventHandle::~EventHandle()
{
    if (handle >= 0)
        ::close(handle);
}

void EventHandle::signal()
{
    uint64_t one = 1;
    // Signals add up in the counter until it is read. A full counter fails with EAGAIN and ends
    // the loop, with the descriptor still readable.
    while (::write(handle, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

} // namespace Platform
