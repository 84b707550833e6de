#include "AllocationLimit.h"

#include <new>

#include <dlfcn.h>

namespace {

// Constant-initialised, so reading them needs no thread-local set-up, even
// in an allocation made while a thread starts.
thread_local std::size_t t_largestBytes = 0;  // 0: no limit
thread_local int t_refusals = 0;

using NewFunction = void* (*)(std::size_t);

// The operator new this one stands in front of: the sanitiser's, or the
// standard library's, so that every allocation it lets through is made and
// checked exactly as without it.
NewFunction nextNew() {
    static const NewFunction next = reinterpret_cast<NewFunction>(::dlsym(RTLD_NEXT, "_Znwm"));
    return next;
}

}  // namespace

void* operator new(std::size_t size) {
    if (t_largestBytes != 0 && size > t_largestBytes) {
        ++t_refusals;
        throw std::bad_alloc();
    }
    return nextNew()(size);
}

namespace rendivo::test {

AllocationLimit::AllocationLimit(std::size_t largestBytes) {
    t_largestBytes = largestBytes;
    t_refusals = 0;
}

AllocationLimit::~AllocationLimit() { t_largestBytes = 0; }

int AllocationLimit::refusals() const { return t_refusals; }

}  // namespace rendivo::test
