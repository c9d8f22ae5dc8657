#include "platform/PerThread.h"

#include <pthread.h>

#include <new>
#include <utility>
#include <vector>

namespace morbanek {

namespace {

using Owned = std::vector<std::pair<void*, void (*)(void*)>>;

extern "C" void DestroyOwned(void* list) {
    auto* owned = static_cast<Owned*>(list);
    for (auto it = owned->rbegin(); it != owned->rend(); ++it) it->second(it->first);
    delete owned;
}

// The key every thread notes its objects under: made once, for the whole
// process, as pthread keys are.
pthread_key_t Key() {
    static const pthread_key_t key = [] {
        pthread_key_t made{};
        if (::pthread_key_create(&made, DestroyOwned) != 0) throw std::bad_alloc();
        return made;
    }();
    return key;
}

}  // namespace

void DestroyAtThreadExit(void* object, void (*destroy)(void*)) {
    const pthread_key_t key = Key();
    auto* owned = static_cast<Owned*>(::pthread_getspecific(key));
    if (owned == nullptr) {
        owned = new Owned();
        if (::pthread_setspecific(key, owned) != 0) {
            delete owned;
            throw std::bad_alloc();
        }
    }
    owned->emplace_back(object, destroy);
}

}  // namespace morbanek
