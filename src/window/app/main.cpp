/*
 * Passes the command line to TStartUp::Main and returns its result.
 */
#include "window/Unit1/TStartUp.h"

int main(int argc, char** argv) {
    return TStartUp::Main(argc, argv);
}
