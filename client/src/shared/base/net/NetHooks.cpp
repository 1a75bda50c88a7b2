/*
 * Defines the netHooks table that the connection code calls through.
 */
#include "net/NetHooks.h"

KV_HOOK_TABLE(NetHooks, netHooks)
