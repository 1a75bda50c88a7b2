#include "world/DrawPass.h"

// Corpses and mobiles are hit through their animation frames; until those are drawn,
// nothing of them is hit.
bool AnimHitTest(CObj*, int32_t, int32_t) { return false; }
