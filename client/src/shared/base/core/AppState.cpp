/*
 * Holds the shared application flags, which all start out false.
 */
#include "core/AppState.h"

bool shutdownSequenceStarted = false;

namespace AppState {
bool quitting = false;
bool inWorld = false;
} // namespace AppState
