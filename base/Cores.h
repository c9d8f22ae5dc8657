// How many threads a task of this process may keep busy.
#pragma once

namespace morbanek {

// The number of cores this process may run on (its CPU affinity), at least 1.
[[nodiscard]] unsigned UsableCores();

}  // namespace morbanek
