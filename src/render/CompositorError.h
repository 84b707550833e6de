#pragma once

namespace rendivo {

// Why the compositor could not draw a request.
enum class CompositorError {
    unexpectedInstruction,  // the request's instruction is not a TutorialCompositionInstruction
    noOutputBuffer,         // the render context gave no buffer to draw into
};

}  // namespace rendivo
