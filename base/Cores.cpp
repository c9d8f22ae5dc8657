/*
 * Passes on the platform layer's processor count without keeping it.
 */
#include "base/Cores.h"

#include "platform/Process.h"

namespace morbanek {

unsigned UsableCores() { return UsableProcessors(); }

}  // namespace morbanek
