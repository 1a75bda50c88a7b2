#include "world/Walking.h"

#include "core/KVReport.h"

// The step queue is not built yet: the request is only traced.
void RequestKeyStep(int32_t direction) { KVReport::verbose("RequestKeyStep: direction %d\n", direction); }
