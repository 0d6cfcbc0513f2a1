// The atlas's description of a quest: what the page lists and shows, written
// as a script the page loads (a page opened from the disk may not fetch a
// data file).

#include <cstdio>
#include <optional>
#include <sstream>

#include "cli/AtlasCommand.h"
#include "cli/BatchCommand.h"
#include "cli/CommandSupport.h"
#include "quest/SelectionModel.h"
#include "render/Doors.h"
#include "render/RenderJob.h"
#include "render/ScreenComposer.h"

namespace cartolux::cli {

namespace {

constexpr int kOverworld = 1;
constexpr int kWindowColumns = 8;
constexpr const char* kSideNames[4] = {"top", "bottom", "left", "right"};

const char* doorKindName(DoorKind kind) {
    switch (kind) {
        case DoorKind::Plain:
            return "Plain";
        case DoorKind::Extended:
            return "Extended";
        case DoorKind::Single:
            return "Single";
    }
    return "Plain";
}

// A file name's text, which the system gives as UTF-8 already, as a JSON string.
std::string jsonUtf8String(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '"' || byte == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", byte);
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + '"';
}

std::string hex2(int number) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(number & 0xFF));
    return text;
}

// A list of numbers as a JSON array.
template <typename Numbers>
std::string numberArray(const Numbers& numbers) {
    std::string text = "[";
    for (const int n : numbers) {
        if (text.size() > 1) text += ',';
        text += std::to_string(n);
    }
    text += ']';
    return text;
}

// The overlay layers 1 to 6 of `screen` that name a valid screen.
std::vector<int> resolvingLayers(const QuestExport& quest, const MapScreen& screen) {
    std::vector<int> layers;
    for (int k = 1; k <= 6; ++k)
        if (resolveOverlay(quest, screen, k)) layers.push_back(k);
    return layers;
}

std::string doorsOf(const MapScreen& screen) {
    std::string text = "[";
    for (int side = 0; side < 4; ++side) {
        const std::optional<DoorStyle> style = doorStyle(screen.door(side));
        if (!style) continue;
        text += (text.size() > 1 ? "," : "");
        text += std::string("{\"side\":\"") + kSideNames[side] +
                "\",\"value\":" + std::to_string(screen.door(side)) + ",\"kind\":\"" +
                doorKindName(style->kind) + "\"}";
    }
    return text + "]";
}

std::string itemOf(const MapScreen& screen) {
    if (screen.item() == 0) return "null";
    return "{\"number\":" + std::to_string(screen.item()) +
           ",\"x\":" + std::to_string(screen.itemX()) + ",\"y\":" + std::to_string(screen.itemY()) +
           "}";
}

// Every screen the picture draws: the selected cells of its rectangle that
// hold a valid screen, as drawSelectedScreens finds them.
void writeScreens(std::ostream& out, const QuestExport& quest, const RenderJob& job) {
    out << "\"screens\":[";
    bool first = true;
    for (int row = job.firstRow; row <= job.lastRow; ++row) {
        for (int column = job.firstColumn; column <= job.lastColumn; ++column) {
            if (!job.isSelected(row, column)) continue;
            const int number = kGridColumns * row + column;
            const std::optional<MapScreen> screen =
                quest.screen(job.mapIndex, static_cast<std::uint32_t>(number));
            if (!screen) continue;
            const int palette = job.bitsPerPixel == 16 ? screen->color() : job.paletteChoice;
            out << (first ? "\n" : ",\n") << "    {\"screen\":" << number << ",\"hex\":\""
                << hex2(number) << "\",\"row\":" << row << ",\"column\":" << column
                << ",\"map\":" << job.mapIndex + 1 << ",\"palette\":" << palette
                << ",\"layers\":" << numberArray(resolvingLayers(quest, *screen))
                << ",\"doors\":" << doorsOf(*screen) << ",\"item\":" << itemOf(*screen) << "}";
            first = false;
        }
    }
    out << "]";
}

std::vector<int> drawnLayers(const DrawSwitches& switches) {
    std::vector<int> layers;
    for (int k = 1; k <= 6; ++k)
        if (switches.drawLayer[static_cast<std::size_t>(k - 1)]) layers.push_back(k);
    return layers;
}

void writePicture(std::ostream& out, const QuestExport& quest, const AtlasPicture& picture,
                  const RenderJob& job) {
    const int scale = picture.choices.scale;
    out << "{\"file\":" << jsonUtf8String(picture.file) << ",\"width\":" << job.widthPx * scale
        << ",\"height\":" << job.heightPx * scale << ",\"scale\":" << scale
        << ",\"depth\":" << job.bitsPerPixel << ",\"firstRow\":" << job.firstRow
        << ",\"lastRow\":" << job.lastRow << ",\"firstColumn\":" << job.firstColumn
        << ",\"lastColumn\":" << job.lastColumn
        << ",\"layersDrawn\":" << numberArray(drawnLayers(job.switches))
        << ",\"doorsDrawn\":" << (job.switches.drawDoors ? "true" : "false")
        << ",\"itemsDrawn\":" << (job.switches.drawItems ? "true" : "false") << ",\n   ";
    writeScreens(out, quest, job);
    out << "}";
}

// The screens the grid proposes for the request: the boxes left unchecked.
std::vector<int> proposedScreens(const RenderRequest& request) {
    std::vector<int> screens;
    for (int s = 0; s < kGridScreens; ++s)
        if (!request.gridChecked[static_cast<std::size_t>(s)]) screens.push_back(s);
    return screens;
}

// DMap fields: as listed, with the window of grid columns it shows.
void writeDMapFields(std::ostream& out, const QuestExport& quest, int number) {
    const DMapRecord dmap = quest.dmap(static_cast<std::uint8_t>(number));
    const bool overworld = (dmap.type() & 3) == kOverworld;
    out << "\"number\":" << number << ",\"hex\":\"" << hex2(number)
        << "\",\"name\":" << jsonString(dmap.name())
        << ",\"label\":" << jsonString(dmapLabel(static_cast<std::uint8_t>(number), dmap))
        << ",\"kind\":\"" << dmapTypeLabel(dmap.type()) << "\",\"map\":" << dmap.map() + 1
        << ",\"level\":" << static_cast<int>(dmap.level())
        << ",\"palette\":" << static_cast<int>(dmap.color())
        << ",\"window\":{\"firstColumn\":" << (overworld ? 0 : static_cast<int>(dmap.xOffset()))
        << ",\"columns\":" << (overworld ? kGridColumns : kWindowColumns) << "},";
}

void writeEntry(std::ostream& out, const QuestExport& quest, const AtlasPicture& picture) {
    out << "  {\"id\":\"" << picture.id << "\",";
    if (picture.isDMap)
        writeDMapFields(out, quest, picture.number);
    else
        out << "\"number\":" << picture.number << ",";
    const Checked<RenderRequest> request = buildRenderRequest(quest, picture.choices);
    if (!request.value) {
        out << "\"proposed\":[],\"picture\":null}";
        return;
    }
    out << "\"proposed\":" << numberArray(proposedScreens(*request.value)) << ",\n   \"picture\":";
    const std::optional<RenderJob> job = RenderJob::setUp(quest, *request.value);
    if (job)
        writePicture(out, quest, picture, *job);
    else
        out << "null";
    out << "}";
}

void writeEntries(std::ostream& out, const QuestExport& quest,
                  const std::vector<AtlasPicture>& pictures, bool dmaps) {
    bool first = true;
    for (const AtlasPicture& picture : pictures) {
        if (picture.isDMap != dmaps) continue;
        out << (first ? "\n" : ",\n");
        writeEntry(out, quest, picture);
        first = false;
    }
}

}  // namespace

std::string atlasDescription(const QuestExport& quest, const std::string& title,
                             const std::vector<AtlasPicture>& pictures) {
    std::ostringstream out;
    out << "// The quest atlas's description, written by cartolux-cli atlas.\n"
        << "window.cartoluxAtlas = {\n"
        << "\"title\":" << jsonUtf8String(title) << ",\"version\":" << quest.version()
        << ",\"build\":" << static_cast<unsigned>(quest.build())
        << ",\"mapCount\":" << quest.mapCount() << ",\n\"dmaps\":[";
    writeEntries(out, quest, pictures, true);
    out << "],\n\"maps\":[";
    writeEntries(out, quest, pictures, false);
    out << "]\n};\n";
    return out.str();
}

}  // namespace cartolux::cli
