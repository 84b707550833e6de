#pragma once

#include "app/SingleInstance.h"

namespace rendivo {

// What a launch does when another Rendivo of the user's holds the
// single-instance socket but neither answered nor ended while the launch
// waited. Started from the desktop's menu, a launch has no terminal to print
// to, so it never ends without a word: it says so in an alert, and the
// person may wait again or give up. GUI thread, before any other window.
class SecondLaunchAlert {
public:
    static constexpr const char* kText = "Rendivo is already running but does not answer";
    static constexpr const char* kTryAgain = "Try Again";

    // Claims; after each claim that fails, shows the alert (modal; it blocks
    // until answered) and claims again when the person chooses "Try Again".
    // The last claim: noAnswer only when the person gave up.
    static SingleInstance::Claim claim(SingleInstance& instance);
};

}  // namespace rendivo
