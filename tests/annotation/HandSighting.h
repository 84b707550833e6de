#pragma once

// A hand seen by the tracker at `t` seconds with its index tip at `tip`
// (normalised, y up), for tests that hand observations in themselves.

#include "annotation/hand/HandObservation.h"

#include <QPointF>

namespace rendivo::test {

inline HandObservation handSighting(double t, QPointF tip, double confidence = 0.9) {
    HandObservation observation = HandObservation::empty(t);
    observation.indexTip = tip;
    observation.confidence = confidence;
    return observation;
}

}  // namespace rendivo::test
