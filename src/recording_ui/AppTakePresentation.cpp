/*
 * Overrides only makeCountdown with a CountdownWindow; every other role is inherited.
 */
#include "recording_ui/AppTakePresentation.h"

#include "recording_ui/CountdownWindow.h"

namespace rendivo {

std::unique_ptr<CountdownDisplay> AppTakePresentation::makeCountdown() { return std::make_unique<CountdownWindow>(); }

}  // namespace rendivo
