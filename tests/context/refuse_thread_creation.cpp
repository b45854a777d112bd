// Test support, loaded with LD_PRELOAD: every thread creation of the process fails as when the
// system has no room for another thread. Declared by hand, since <pthread.h> declares it
// noexcept.

#include <cerrno>

extern "C" int pthread_create(void*, const void*, void* (*)(void*), void*) {
    return EAGAIN;
}
