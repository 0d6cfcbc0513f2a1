#include <iostream>
#include <string>
#include <vector>

#include "cli/CliApp.h"
#include "cli/CommandSupport.h"
#include "mapping/Interrupts.h"
#include "mapping/OutputFile.h"
#include "mapping/OutputSignals.h"
#include "mapping/StandardText.h"
#include "platform/CommandLine.h"

int main(int argc, char** argv) {
    // A closed pipe or a file-size limit then fails the write, which is
    // reported with the output's name, instead of ending the process.
    cartolux::ignoreOutputSignals();
    // An interrupted run leaves none of its new files behind.
    cartolux::removeTemporariesOnInterrupt("cartolux-cli: interrupted\n");
    // A picture written to standard output (-o -) must reach it byte for byte.
    cartolux::setStandardOutputBinary();
    // Messages name paths in UTF-8, as the arguments are taken.
    cartolux::showUtf8OnConsole();
    std::vector<std::string> arguments = cartolux::utf8Arguments(argc, argv);
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    // What the commands print is checked to its end: a full disk or a closed
    // pipe fails the command with the cause.
    cartolux::StandardText text;
    std::streambuf* const previous = std::cout.rdbuf(&text);
    int code = cartolux::cli::runCli(static_cast<int>(arguments.size()), pointers.data(), std::cout,
                                     std::cerr);
    const cartolux::Outcome printed = text.finish();
    std::cout.rdbuf(previous);
    if (!printed) {
        const cartolux::Failure& failure = printed.failure();
        std::cerr << "cartolux-cli: cannot write standard output: "
                  << cartolux::plainCause({failure.systemCode.value_or(0), failure.text}) << '\n';
        if (code == cartolux::cli::kExitDone || code == cartolux::cli::kExitNothingToDo)
            code = cartolux::cli::kExitOutput;
    }
    return code;
}
