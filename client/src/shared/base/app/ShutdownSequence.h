// The flag that the first exit handler sets: once the exit-time shutdowns have begun,
// record access and music refuse further work.
#pragma once

extern bool shutdownSequenceStarted;

// The exit handler that sets it (registered first, so that it runs first at exit).
void SetShutdownSequenceStarted();
