/*
 * Implements the shared PulseAudio helpers: a wait on a locked threaded main loop that a context
 * timer can cut short, and a context carrying the application's name and bundle identifier.
 */
#include "platform/PulseLoop.h"

#include "model/LogCategories.h"

#include <pulse/rtclock.h>

namespace rendivo::pulse {

bool waitUntil(pa_threaded_mainloop* loop, pa_context* context, const std::function<bool()>& done,
               pa_usec_t timeoutUs) {
    // Lives on this stack frame; the timer callback sets expired on the loop thread, then signals
    // so the wait below wakes.
    struct Timer {
        pa_threaded_mainloop* loop;
        bool expired = false;
    } timer{loop};
    pa_time_event* event = pa_context_rttime_new(
        context, pa_rtclock_now() + timeoutUs,
        [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* userdata) {
            auto* t = static_cast<Timer*>(userdata);
            t->expired = true;
            pa_threaded_mainloop_signal(t->loop, 0);
        },
        &timer);
    // Any signal on the loop wakes the wait, so both conditions are checked again after each wake.
    while (!done() && !timer.expired)
        pa_threaded_mainloop_wait(loop);
    // The timer is freed before returning, so its callback cannot reach the Timer once this frame
    // is gone.
    if (event)
        pa_threaded_mainloop_get_api(loop)->time_free(event);
    return done();
}

pa_context* newApplicationContext(pa_threaded_mainloop* loop) {
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Rendivo");
    pa_proplist_sets(props, PA_PROP_APPLICATION_ID, bundleIdentifier().toUtf8().constData());
    pa_context* context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop), "Rendivo", props);
    pa_proplist_free(props);
    return context;
}

}  // namespace rendivo::pulse
