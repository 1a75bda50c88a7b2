// Entry point of the client program.
#include "app/KVReport.h"

int main(int, char**) {
    KVReport::start();
    KVReport::message("main: the client has nothing to run yet.\n");
    KVReport::stop();
    return 0;
}
