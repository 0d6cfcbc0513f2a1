// The whole command line (`runCli`) on argument vectors the fuzzer makes:
// the input, split at line breaks, is the arguments after the program name.
// The process works in a scratch folder of its own that holds the fixtures
// the arguments may name: q.qsu (a small export with DMaps and valid
// screens), short.qsu (cut inside its sections) and a folder d. Separators
// are replaced, so every path stays inside that folder; a scale above 2 is
// skipped (it only makes the same pictures larger and slower).
//
// Every run must end with one of the documented exit codes, leave the
// export as it was and let no exception out; what a run writes is removed
// before the next.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CliApp.h"
#include "fuzz/FuzzSupport.h"
#include "tools/questbuilder/QuestBuilder.h"

namespace {

namespace fs = std::filesystem;
using cartolux::builder::Bytes;
using cartolux::builder::QuestBuilder;
using cartolux::fuzzing::finding;

constexpr std::size_t kMaxArguments = 24;
constexpr std::size_t kMaxArgumentLength = 80;

Bytes fixtureQuest() {
    QuestBuilder quest;
    quest.doorComboSetCount(1).mapCount(2).comboCount(3).tileCount(3);
    quest.dmap(0).map(0).type(0).allScreenBits(0xC0).color(1).level(1).name("Grotto");
    quest.dmap(10).map(0).type(1).name("Green/vale");
    quest.dmap(11).map(1).type(2).xOffset(-2).allScreenBits(0xFF).name("  ");
    for (int c = 0; c < 16; ++c) {
        quest.mainCSet(c % 15).colour(c, static_cast<std::uint8_t>(4 * c), 20, 63);
        quest.levelCSet(1, c % 4).colour(c, 63, static_cast<std::uint8_t>(4 * c), 7);
    }
    quest.levelPaletteName(1, "Red");
    for (int t = 0; t < 3; ++t) quest.tile(t).fillColour(static_cast<std::uint8_t>(5 * t + 1));
    quest.combo(1).tile(1).flip(1);
    quest.combo(2).tile(2).csetFlags(0x0F);
    quest.item(1).tile(2).cset(3);
    quest.doorComboSet(0).single(0, 1, 2);
    for (const int s : {0, 1, 16, 17}) {
        quest.screen(0, s).valid().color(1).item(1).allCells(static_cast<std::uint16_t>(s % 3), 2);
        quest.screen(0, s).door(0, 1).layer(1, 2, static_cast<std::uint8_t>(s));
        quest.screen(1, s).valid().allCells(1, 3);
    }
    return quest.bytes();
}

std::string asText(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

struct Fixtures {
    std::string quest;
    std::set<std::string> names;
};

const Fixtures& fixtures() {
    static const Fixtures made = [] {
        Fixtures f;
        f.quest = asText(fixtureQuest());
        std::ofstream("q.qsu", std::ios::binary) << f.quest;
        std::ofstream("short.qsu", std::ios::binary) << f.quest.substr(0, 70000);
        fs::create_directories("d");
        f.names = {"q.qsu", "short.qsu", "d"};
        return f;
    }();
    return made;
}

std::string fileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Every path stays in the scratch folder; standard output is not a picture's place.
std::string confined(std::string argument) {
    for (char& c : argument)
        if (c == '/' || c == '\\') c = '_';
    if (argument == ".." || argument == "-") argument = "_";
    return argument;
}

bool isLargeScale(const std::string& value) {
    char* end = nullptr;
    const unsigned long long number = std::strtoull(value.c_str(), &end, 0);
    return !value.empty() && *end == '\0' && number > 2 && number <= 8;
}

std::vector<std::string> argumentsOf(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> arguments;
    std::string current;
    for (std::size_t i = 0; i < size && arguments.size() < kMaxArguments; ++i) {
        if (data[i] == '\n') {
            arguments.push_back(confined(current));
            current.clear();
        } else if (current.size() < kMaxArgumentLength) {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    if (!current.empty() && arguments.size() < kMaxArguments)
        arguments.push_back(confined(current));
    return arguments;
}

bool asksForLargeScale(const std::vector<std::string>& arguments) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--scale" && i + 1 < arguments.size() && isLargeScale(arguments[i + 1]))
            return true;
        if (arguments[i].rfind("--scale=", 0) == 0 && isLargeScale(arguments[i].substr(8)))
            return true;
    }
    return false;
}

void removeWhatTheRunWrote() {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(".", error)) {
        if (fixtures().names.count(entry.path().filename().string())) continue;
        fs::remove_all(entry.path(), error);
    }
    fs::create_directories("d", error);
    for (const auto& entry : fs::directory_iterator("d", error))
        fs::remove_all(entry.path(), error);
    // A run may write its picture over the short export.
    if (fs::file_size("short.qsu", error) != 70000)
        std::ofstream("short.qsu", std::ios::binary | std::ios::trunc)
            << fixtures().quest.substr(0, 70000);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // libFuzzer is given absolute corpus paths by fuzz/run.sh.
    if (::chdir(cartolux::fuzzing::scratchFolder().c_str()) != 0) finding("no scratch folder");
    fixtures();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> arguments = argumentsOf(data, size);
    if (asksForLargeScale(arguments)) return 0;
    std::vector<const char*> argv{"cartolux-cli"};
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    std::ostringstream out, err;
    const int exitCode =
        cartolux::cli::runCli(static_cast<int>(argv.size()), argv.data(), out, err);
    if (exitCode < 0 || exitCode > 4) finding("an exit code outside 0 to 4");
    if (exitCode != 0 && err.str().empty() && out.str().empty())
        finding("a failure without a message");
    if (fileText("q.qsu") != fixtures().quest) finding("the export was changed");
    removeWhatTheRunWrote();
    return 0;
}
