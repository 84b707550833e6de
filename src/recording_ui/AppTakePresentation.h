#pragma once

#include "recording/HeadlessTakePresentation.h"

namespace rendivo {

// The application's presentation of a take: the real countdown window; the
// roles whose subsystems have not landed yet keep their stand-ins.
class AppTakePresentation : public HeadlessTakePresentation {
public:
    std::unique_ptr<CountdownDisplay> makeCountdown() override;
};

}  // namespace rendivo
