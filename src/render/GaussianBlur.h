#pragma once

// A Gaussian blur approximated by three box passes per axis (the running
// sums cost the same whatever the sigma), on interleaved RGBA float pixels,
// with the picture's edge pixels repeated beyond its border. Plain loops the
// compiler vectorises. Keeps its working buffer between calls, so blurring
// pictures no larger than an earlier one allocates nothing.

#include <vector>

namespace rendivo {

class GaussianBlur {
public:
    // `pixels` holds width × height × 4 floats, row by row. A sigma that is
    // not positive (or not finite) leaves them unchanged.
    void blur(std::vector<float>& pixels, int width, int height, double sigma);

    // How often the working buffer had to grow.
    int allocationCount() const { return m_allocations; }

private:
    std::vector<float> m_line;
    int m_allocations = 0;
};

}  // namespace rendivo
