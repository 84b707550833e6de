#pragma once

// What our PulseAudio streams share: waiting on a threaded main loop with a
// timeout, and a context that names our application. Included by the
// PulseAudio implementations only.

#include <pulse/pulseaudio.h>

#include <functional>

namespace rendivo::pulse {

// Waits on the locked `loop` until `done` holds or `timeoutUs` passes (a
// timer on the context wakes the wait); answers `done()`.
bool waitUntil(pa_threaded_mainloop* loop, pa_context* context, const std::function<bool()>& done,
               pa_usec_t timeoutUs);

// A context on `loop` carrying "application.name" and "application.id";
// null when libpulse cannot make one.
pa_context* newApplicationContext(pa_threaded_mainloop* loop);

}  // namespace rendivo::pulse
