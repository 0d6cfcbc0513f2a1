#include <iostream>

#include "cli/CliApp.h"
#include "mapping/OutputFile.h"

int main(int argc, char** argv) {
    // A picture written to standard output (-o -) must reach it byte for byte.
    cartolux::setStandardOutputBinary();
    return cartolux::cli::runCli(argc, argv, std::cout, std::cerr);
}
