/*
 * Leaves the work on the standard streams to the platform layer.
 */
#include "base/StandardDescriptors.h"

#include "platform/Process.h"

namespace morbanek {

void OpenClosedStandardDescriptors() noexcept { PrepareStandardStreams(); }

}  // namespace morbanek
