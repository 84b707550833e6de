#pragma once

#include "app/SingleInstance.h"

namespace rendivo {

// What a launch does when another Rendivo of the user's holds the library
// but neither answered nor ended while the launch waited, or cannot be
// reached at all. Started from the desktop's menu, a launch has no terminal
// to print to, so it never ends without a word: it says so in an alert that
// names the running process, and the person may try again or give up. The
// launch never runs beside it. GUI thread, before any other window.
class SecondLaunchAlert {
public:
    static constexpr const char* kText = "Rendivo is already running but does not answer";
    static constexpr const char* kUnreachableText = "Rendivo is already running but cannot be reached";
    static constexpr const char* kTryAgain = "Try Again";

    // Claims; after each claim that fails, shows the alert (modal; it blocks
    // until answered) and claims again when the person chooses "Try Again".
    // The last claim: noAnswer or unreachable only when the person gave up.
    static SingleInstance::Claim claim(SingleInstance& instance);
};

}  // namespace rendivo
