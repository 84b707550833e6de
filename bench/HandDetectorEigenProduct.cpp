// Eigen's product of a convolution's im2col rows with its weights, for
// HandDetectorBench. Eigen picks its vector instructions when it is
// compiled, so this file is built twice: for the baseline x86-64 and for
// x86-64-v3 (AVX2 with FMA), the two versions our kernels are built in;
// the benchmark calls the one matching the processor, as our kernels'
// dispatch does. RENDIVO_EIGEN_PRODUCT names the function of each build.
#include <Eigen/Core>

#include <cstddef>

void RENDIVO_EIGEN_PRODUCT(const float* columns, const float* weights, float* output, std::size_t pixels,
                           std::size_t depth, std::size_t outChannels) {
    using RowMajor = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
    const Eigen::Map<const RowMajor> a(columns, Eigen::Index(pixels), Eigen::Index(depth));
    const Eigen::Map<const RowMajor> w(weights, Eigen::Index(outChannels), Eigen::Index(depth));
    Eigen::Map<RowMajor> out(output, Eigen::Index(pixels), Eigen::Index(outChannels));
    out.noalias() = a * w.transpose();
}
