#include "net/LoginHooks.h"

LoginHooks loginHooks;
