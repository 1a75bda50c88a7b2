// Hands a server message to the handler of its id as the dispatcher does: in a heap buffer
// of exactly its length (an over-read trips ASan), the length field of a variable-length
// message in host order; then checks that the handler left the message as it was. Failures
// are reported through GoogleTest.
#pragma once
#include "support/testshard/TestShard.h"

namespace kvtest {

void deliverToHandler(const Bytes& message);

} // namespace kvtest
