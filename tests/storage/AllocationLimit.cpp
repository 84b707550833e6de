#include "AllocationLimit.h"

#include <new>

#include <dlfcn.h>
#include <malloc.h>

namespace {

// Constant-initialised, so reading them needs no thread-local set-up, even
// in an allocation made while a thread starts.
thread_local std::size_t t_largestBytes = 0;  // 0: no limit
thread_local std::size_t t_totalBytes = 0;    // 0: no limit
thread_local std::size_t t_spentBytes = 0;
thread_local int t_refusals = 0;

using NewFunction = void* (*)(std::size_t);
using DeleteFunction = void (*)(void*);

// The operator new this one stands in front of: the sanitiser's, or the
// standard library's, so that every allocation it lets through is made and
// checked exactly as without it.
NewFunction nextNew() {
    static const NewFunction next = reinterpret_cast<NewFunction>(::dlsym(RTLD_NEXT, "_Znwm"));
    return next;
}

DeleteFunction nextDelete() {
    static const DeleteFunction next = reinterpret_cast<DeleteFunction>(::dlsym(RTLD_NEXT, "_ZdlPv"));
    return next;
}

}  // namespace

void* operator new(std::size_t size) {
    if (t_largestBytes != 0 && size > t_largestBytes) {
        ++t_refusals;
        throw std::bad_alloc();
    }
    if (t_totalBytes != 0) {
        if (size > t_totalBytes - (t_spentBytes < t_totalBytes ? t_spentBytes : t_totalBytes)) {
            ++t_refusals;
            throw std::bad_alloc();
        }
        void* memory = nextNew()(size);
        t_spentBytes += ::malloc_usable_size(memory);
        return memory;
    }
    return nextNew()(size);
}

// Memory given back while a total limit lives is room again, as it is for
// a process: what a failed read freed is there for its report.
void operator delete(void* memory) noexcept {
    if (memory && t_totalBytes != 0) {
        const std::size_t size = ::malloc_usable_size(memory);
        t_spentBytes -= size < t_spentBytes ? size : t_spentBytes;
    }
    nextDelete()(memory);
}

void operator delete(void* memory, std::size_t) noexcept { operator delete(memory); }

namespace rendivo::test {

AllocationLimit::AllocationLimit(std::size_t bytes, Kind kind) {
    t_largestBytes = kind == Kind::largest ? bytes : 0;
    t_totalBytes = kind == Kind::total ? bytes : 0;
    t_spentBytes = 0;
    t_refusals = 0;
}

AllocationLimit::~AllocationLimit() {
    t_largestBytes = 0;
    t_totalBytes = 0;
}

int AllocationLimit::refusals() const { return t_refusals; }

}  // namespace rendivo::test
