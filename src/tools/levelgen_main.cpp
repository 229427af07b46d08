// chonkrun-levelgen: expands compact level descriptions into level files.
//
//   chonkrun-levelgen [--data DIR] DESCRIPTION...
// writes DIR/levels/<description's file stem>.json for each (DIR defaults to the data folder
// of the build) and names each written file on its own line. Exit 1 at the first bad
// description, naming its file and field (see tools/level_builder.h for the format).
#include "tools/level_builder.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::filesystem::path data = CHONK_DATA_DIR;
    std::vector<std::string> descs;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--help" || args[i] == "-h") {
            std::cout << "usage: chonkrun-levelgen [--data DIR] DESCRIPTION...\n"
                         "writes DIR/levels/NAME.json from each description NAME.json\n";
            return 0;
        }
        if (args[i] == "--data") {
            if (i + 1 >= args.size()) {
                std::cerr << "chonkrun-levelgen: --data needs a folder\n";
                return 2;
            }
            data = args[++i];
        } else if (args[i].rfind("--", 0) == 0) {
            std::cerr << "chonkrun-levelgen: unknown option " << args[i] << "\n";
            return 2;
        } else {
            descs.push_back(args[i]);
        }
    }
    if (descs.empty()) {
        std::cerr << "chonkrun-levelgen: no description given (see --help)\n";
        return 2;
    }
    for (const std::string& d : descs) {
        std::string error;
        if (!chonktools::generateLevel(data, d, error)) {
            std::cerr << "chonkrun-levelgen: " << error << "\n";
            return 2;  // a description that cannot be built is bad input (the README's table)
        }
        std::cout
            << (data / "levels" / (std::filesystem::path(d).stem().string() + ".json")).string()
            << "\n";
    }
    return 0;
}
