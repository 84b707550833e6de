#pragma once

// Where the zoom stands at one time: its centre and scale.

namespace rendivo::test {

struct ZoomFrame {
    double time;
    double x;
    double y;
    double scale;
};

}  // namespace rendivo::test
