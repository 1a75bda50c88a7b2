#include "net/NetHooks.h"

NetHooks netHooks;
