#include <iostream>

#include "cli/CliApp.h"

int main(int argc, char** argv) { return cartolux::cli::runCli(argc, argv, std::cout, std::cerr); }
