// Backend registry and selection.
#include "Host.h"

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

// Created on first use, so backends can register from static initialisers in whatever order these
// run. It is never deleted, so it also remains usable while the process exits.
std::vector<const win32::host::Backend*>& Backends()
{
    static auto* s_backends = new std::vector<const win32::host::Backend*>;
    return *s_backends;
}

const win32::host::Backend* Select()
{
    std::vector<const win32::host::Backend*> candidates = Backends();
    // The highest priority comes first; equal priorities keep their registration order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto* a, const auto* b) { return a->priority > b->priority; });
    const char* wanted = std::getenv("WIN32_HOST");
    if (wanted && *wanted) {
        for (const auto* backend : candidates) {
            if (strcasecmp(backend->name, wanted) != 0)
                continue;
            // A backend without a start hook counts as started.
            if (!backend->start || backend->start())
                return backend;
            std::fprintf(stderr, "win32: the %s host could not start; trying the others\n", backend->name);
        }
        // Only for a name that matches nothing; a named backend that failed to start has already
        // been reported in the loop.
        if (std::none_of(candidates.begin(), candidates.end(),
                         [&](const auto* b) { return strcasecmp(b->name, wanted) == 0; }))
            std::fprintf(stderr, "win32: WIN32_HOST=%s names no host of this build; trying the others\n", wanted);
    }
    for (const auto* backend : candidates) {
        if (wanted && strcasecmp(backend->name, wanted) == 0)
            continue;  // already failed above
        if (!backend->start || backend->start())
            return backend;
    }
    return nullptr;
}

// Recursive, so the thread that is selecting can take the lock again without blocking itself.
std::recursive_mutex& SelectionLock()
{
    static auto* s_lock = new std::recursive_mutex;
    return *s_lock;
}

}  // namespace

namespace win32::host {

void RegisterBackend(const Backend* backend)
{
    if (backend)
        Backends().push_back(backend);
}

const Backend& Current()
{
    static const Backend s_none{};  // every hook empty: nothing is shown, nothing arrives
    static std::atomic<const Backend*> s_current{nullptr};
    if (const Backend* running = s_current.load(std::memory_order_acquire))
        return *running;
    std::lock_guard<std::recursive_mutex> hold(SelectionLock());
    // Another thread may have finished selecting while this one waited for the lock; without the
    // second look, backends would be started twice.
    if (const Backend* running = s_current.load())
        return *running;
    // Not cached while nothing is registered yet: a call from another file's static
    // initialiser may come before the backends have registered themselves.
    if (Backends().empty())
        return s_none;
    const Backend* selected = Select();
    if (!selected) {
        std::fprintf(stderr, "win32: no display host could start\n");
        // The empty backend is stored like a real one, so a failed selection is neither retried
        // nor reported again on later calls.
        selected = &s_none;
    }
    s_current.store(selected, std::memory_order_release);
    return *selected;
}

}  // namespace win32::host
