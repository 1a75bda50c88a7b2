/*
 * Defines the loginHooks table that the login handlers call through.
 */
#include "net/LoginHooks.h"

KV_HOOK_TABLE(LoginHooks, loginHooks)
