#pragma once

// With --rendivo-zygote=<socket> as its first argument, a test program serves
// rendivo_test_launcher (tests/support/launcher): for every request it forks a
// process that runs the requested tests with the launcher's arguments,
// environment, working folder and standard streams. This returns only in such
// a process, with argc/argv replaced by the request's; without the option it
// returns at once and changes nothing.
//
// Call it first in main, before anything starts a thread: a fork copies only
// the calling thread.
void serveTestZygoteIfAsked(int& argc, char**& argv);
