// chonkrun-sim: the headless development runner (see app/common/sim.h).
#include "app/sim.h"

#include <iostream>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return chonkapp::runSim(args, std::cout, std::cerr);
}
