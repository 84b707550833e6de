#pragma once

#include <exception>

namespace rendivo {

// Thrown by a take's preparation when a cancel of the countdown or a quit
// stopped the start while it was preparing. The start ends in idle without
// presenting anything.
class StartCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "The recording start was cancelled."; }
};

}  // namespace rendivo
