#include "mapping/OutputSignals.h"

namespace cartolux {

// A broken pipe and a full or limited disk are already failed writes here.
void ignoreOutputSignals() {}

}  // namespace cartolux
