#pragma once

// The non-finite doubles that readers, rules and formatters are fed to prove
// they neither crash nor pass them on.

#include <limits>

namespace rendivo::test {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace rendivo::test
