#pragma once

// The pointer event by the short name the annotation input tests use.

#include "annotation/AnnotationInputEvent.h"

namespace rendivo::test {

using Event = AnnotationInputEvent;

}  // namespace rendivo::test
