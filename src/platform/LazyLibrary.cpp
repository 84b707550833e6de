/*
 * Opens a shared library by its soname on first use and looks up its functions by name; any
 * failure prints the loader's reason and aborts.
 */
#include "platform/LazyLibrary.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace rendivo {

namespace {

std::mutex& openingMutex() {
    static std::mutex mutex;
    return mutex;
}

[[noreturn]] void fail(const char* what, const char* soname) {
    const char* reason = dlerror();
    std::fprintf(stderr, "Rendivo cannot %s %s: %s\n", what, soname, reason ? reason : "unknown error");
    std::abort();
}

}  // namespace

void* LazyLibrary::handle() {
    std::lock_guard lock(openingMutex());
    // The single dlopen attempt runs under one process-wide mutex, so entry points first called
    // together from several threads open the library once.
    if (!m_tried) {
        m_tried = true;
        m_handle = dlopen(m_soname, RTLD_NOW | RTLD_LOCAL);
    }
    if (!m_handle)
        fail("load", m_soname);
    return m_handle;
}

void* LazyLibrary::function(const char* name) {
    void* library = handle();
    // The library's dependencies are searched too (a decoder's helpers).
    void* address = dlsym(library, name);
    if (!address)
        fail(name, m_soname);
    return address;
}

}  // namespace rendivo
