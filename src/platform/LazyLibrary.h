#pragma once

// A shared library opened the first time one of its functions is called,
// not when the program starts. The media, sound, speech and PDF libraries
// pull in a hundred further libraries (every codec, network protocol and
// linear algebra package they were built with); loading and relocating
// those at launch costs more than opening and painting an empty window
// does, for code that the window does not call.
//
// The program links none of these libraries. Their entry points are
// defined in this folder's *EntryPoints.cpp files with the libraries' own
// declarations: each resolves its real function here on its first call and
// calls it from then on. A function that the code starts to use needs one
// line there (the linker names it when it is missing).
//
// Thread-safe. A library or function that cannot be found ends the process
// with a message naming it, as the dynamic loader would have at launch.
#define RENDIVO_LAZY_ENTRY(library, result, name, parameters, arguments)                                    \
    extern "C" result name parameters {                                                                     \
        static const auto real = reinterpret_cast<result(*) parameters>(library.function(#name)); \
        return real arguments;                                                                             \
    }

namespace rendivo {

class LazyLibrary {
public:
    // `soname` is the name the dynamic loader knows the library by
    // ("libavcodec.so.59"); it must live as long as the process.
    explicit constexpr LazyLibrary(const char* soname) : m_soname(soname) {}

    // The address of the library's function `name`, opening the library on
    // the first call.
    void* function(const char* name);

private:
    void* handle();

    const char* m_soname;
    void* m_handle = nullptr;
    bool m_tried = false;
};

}  // namespace rendivo
