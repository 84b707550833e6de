#pragma once

namespace rendivo {

// CPUs this process may run on (honours taskset and cgroups' affinity); at least 1.
int usableCpuCount();

}  // namespace rendivo
