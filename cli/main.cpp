#include <iostream>

#include "cli/CliApp.h"
#include "mapping/Interrupts.h"
#include "mapping/OutputFile.h"
#include "mapping/OutputSignals.h"

int main(int argc, char** argv) {
    // A closed pipe or a file-size limit then fails the write, which is
    // reported with the output's name, instead of ending the process.
    cartolux::ignoreOutputSignals();
    // An interrupted run leaves none of its new files behind.
    cartolux::removeTemporariesOnInterrupt("cartolux-cli: interrupted\n");
    // A picture written to standard output (-o -) must reach it byte for byte.
    cartolux::setStandardOutputBinary();
    return cartolux::cli::runCli(argc, argv, std::cout, std::cerr);
}
