#include "core/AppState.h"

namespace AppState {
bool quitting = false;
bool inWorld = false;
} // namespace AppState
