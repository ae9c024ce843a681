// Process entry: everything happens in the application's main loop.
#include "Application.h"

#include <cstdlib>

int main(int argc, char **argv) {
    std::exit(platform::ApplicationMain(argc, argv));
}
