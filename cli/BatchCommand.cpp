// cartolux-cli render --all-dmaps / --all-maps: a picture per DMap or map,
// each built by the same request rules as a single render.

#include "cli/BatchCommand.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "cli/CommandSupport.h"
#include "cli/NumberList.h"
#include "quest/SelectionModel.h"

namespace cartolux::cli {

namespace {

bool endsWithPng(const std::string& path) {
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".png";
}

bool isSafe(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
           c == '-' || c == '_';
}

struct Counts {
    int written = 0;
    int nothingToDo = 0;
    int failed = 0;
};

// The folder as given, then the system's own separator and the name.
std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    const char last = folder.back();
    if (last == '/' || last == '\\') return folder + name;
    return folder + static_cast<char>(std::filesystem::path::preferred_separator) + name;
}

// One picture: its request by the single-render rules, then the run.
void renderPicture(const QuestExport& quest, const RenderChoices& choices, const std::string& name,
                   Counts& counts, std::ostream& out, std::ostream& err) {
    const Checked<RenderRequest> request = buildRenderRequest(quest, choices);
    if (!request.value) {
        err << name << ": " << request.error << '\n';
        ++counts.failed;
        return;
    }
    const ImageOutcome outcome = renderToFile(quest, *request.value, choices.format, choices.scale);
    switch (outcome.status) {
        case ImageStatus::Written:
            out << request.value->outputPath << " written\n";
            ++counts.written;
            return;
        case ImageStatus::NothingToDo:
            out << name << ": nothing to do\n";
            ++counts.nothingToDo;
            return;
        default:
            err << request.value->outputPath << ": General Error: " << outcome.error.text << '\n';
            ++counts.failed;
            return;
    }
}

}  // namespace

Checked<ImageFormat> readFormat(const std::optional<std::string>& format,
                                const std::optional<std::string>& output) {
    if (!format) return {output && endsWithPng(*output) ? ImageFormat::Png : ImageFormat::Bmp, {}};
    if (*format == "bmp") return {ImageFormat::Bmp, {}};
    if (*format == "png") return {ImageFormat::Png, {}};
    return {std::nullopt, "--format '" + *format + "': give bmp or png"};
}

Checked<int> readScale(const std::string& text) {
    const auto number = parseNumber(text);
    if (!number || *number < static_cast<std::uint64_t>(kMinScale) ||
        *number > static_cast<std::uint64_t>(kMaxScale))
        return {std::nullopt, "--scale '" + text + "': give a whole number from " +
                                  std::to_string(kMinScale) + " to " + std::to_string(kMaxScale)};
    return {static_cast<int>(*number), {}};
}

const char* extensionOf(ImageFormat format) { return format == ImageFormat::Png ? ".png" : ".bmp"; }

std::string safeFileNamePart(std::string_view text) {
    std::string safe(text);
    for (char& c : safe)
        if (!isSafe(c)) c = '_';
    return safe;
}

std::string dmapPictureName(int number, std::string_view name) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(number & 0xFF));
    std::string safe = safeFileNamePart(name);
    // Spaces at either end make names that some systems refuse or trim.
    const std::size_t first = safe.find_first_not_of(' ');
    if (first == std::string::npos) return hex;
    safe = safe.substr(first, safe.find_last_not_of(' ') - first + 1);
    return std::string(hex) + "-" + safe;
}

std::string mapPictureName(int map) {
    char name[16];
    std::snprintf(name, sizeof name, "map-%03d", map);
    return name;
}

int runBatch(const QuestExport& quest, const RenderChoices& choices, std::ostream& out,
             std::ostream& err) {
    const std::string folder = choices.outputDir.value_or(".");
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);  // a failure shows on every picture

    Counts counts;
    RenderChoices picture = choices;
    picture.screens.reset();
    const char* extension = extensionOf(choices.format);
    if (choices.allMaps) {
        for (int map = 1; map <= static_cast<int>(quest.mapCount()); ++map) {
            const std::string name = mapPictureName(map);
            picture.dmap.reset();
            picture.map = static_cast<std::uint64_t>(map);
            picture.output = joinPath(folder, name + extension);
            renderPicture(quest, picture, name, counts, out, err);
        }
    } else {
        for (const ListEntry& entry : dmapList(quest)) {
            const DMapRecord dmap = quest.dmap(static_cast<std::uint8_t>(entry.data));
            const std::string name = dmapPictureName(entry.data, dmap.name());
            picture.dmap = static_cast<std::uint64_t>(entry.data);
            picture.map.reset();
            picture.output = joinPath(folder, name + extension);
            renderPicture(quest, picture, name, counts, out, err);
        }
    }
    out << counts.written << " written, " << counts.nothingToDo << " nothing to do, " << counts.failed
        << " failed\n";
    return counts.failed == 0 ? kExitDone : kExitOutput;
}

}  // namespace cartolux::cli
