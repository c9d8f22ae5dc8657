// An object for each thread that asks for one, made on its first use there
// and destroyed when that thread ends. Not a thread_local object with a
// destructor: MinGW-w64's GCC runs such destructors at thread exit after
// the thread's emulated thread-local storage is gone, which crashes there.
// Here the thread_local is a plain pointer and the object goes with a
// pthread key's destructor, which every one of our systems runs in time.
#pragma once

namespace morbanek {

// Destroys `object` by `destroy` when the calling thread ends (not for the
// main thread, whose objects last until the process ends). Throws
// std::bad_alloc when there is no memory to note it.
void DestroyAtThreadExit(void* object, void (*destroy)(void*));

// This thread's T, default-constructed on its first use here.
template <class T>
T& PerThread() {
    thread_local T* mine = nullptr;
    if (mine == nullptr) {
        T* made = new T();
        try {
            DestroyAtThreadExit(made, [](void* object) { delete static_cast<T*>(object); });
        } catch (...) {
            delete made;
            throw;
        }
        mine = made;
    }
    return *mine;
}

}  // namespace morbanek
