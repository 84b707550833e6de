#pragma once

#include <vector>

// Direct computations of the convolutions, written plainly from their
// definition, to compare the interpreter with.
namespace rendivo::tflite_test {

struct NaiveConv {
    std::vector<int> inShape;      // N H W C
    std::vector<int> filterShape;  // convolution: O KH KW C; depthwise: 1 KH KW C×M
    int strideH = 1, strideW = 1, dilationH = 1, dilationW = 1;
    bool same = true;
    bool depthwise = false;
    float lo = -1e30f, hi = 1e30f;
};

// The output and its shape (N OH OW O).
std::vector<float> naiveConv(const NaiveConv& c, const std::vector<float>& input, const std::vector<float>& filter,
                             const std::vector<float>& bias, std::vector<int>& outShape);

}  // namespace rendivo::tflite_test
