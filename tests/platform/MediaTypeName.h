#pragma once

// A track's media type by the short name the track reading tests use.

#include "platform/TrackTimingReader.h"

namespace rendivo::test {

using MediaType = TrackTimingReader::MediaType;

}  // namespace rendivo::test
