/*
 * Holds one flag that starts false and that nothing here sets back.
 */
#include "app/ShutdownSequence.h"

bool shutdownSequenceStarted = false;

void SetShutdownSequenceStarted() { shutdownSequenceStarted = true; }
