// Files given as the export that are none: each named as what it is, while
// exports that are merely old, new or cut short keep their own texts, and
// the window's boxes stay those of the version rule.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <random>
#include <span>
#include <string>

#include "quest/ExportSniffing.h"
#include "quest/QuestExport.h"
#include "tests/cli/CliTestSupport.h"
#include "ui/MainDialogLogic.h"

namespace cartolux::cli {
namespace {

using builder::QuestBuilder;
using testing_support::runWith;
using testing_support::TempFile;
using testing_support::writeFile;

std::string padded(std::string start, std::size_t size, char fill) {
    // resize cuts as well as fills, so the size given is the final one even for a longer start.
    start.resize(size, fill);
    return start;
}

std::string randomBytes(std::size_t size) {
    // The seed is fixed and the standard defines the sequence of mt19937, so the bytes are the
    // same on every platform. The noise.bin case quotes the version found in them, 0xBF2C; another
    // seed, or more than one draw for each byte, would change that text.
    std::mt19937 random(7);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
}

// Copies from begin to end, so zero bytes within an export are kept.
std::string asText(const builder::Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

TEST(ExportCauses, EachFileIsNamedAsWhatItIs) {
    // A builder with nothing set still yields an export of full length; the cut.qsu case keeps its
    // first 5,000 bytes, header included.
    const std::string real = asText(QuestBuilder().bytes());
    struct Case {
        const char* name;
        std::string bytes;
        std::string message;        // what follows "cannot open PATH: "
        OpenOutcome windowOutcome;  // what the window reports, by the version rule alone
    };
    // The message and the window's outcome are decided separately. The version lies in bytes 32
    // and 33: the fill of maps.zip makes it 0, which the window calls too old, while that of
    // picture.png makes it 0x1111, which is not old, so there the length is what fails. The
    // command line names both by their signature.
    const Case cases[] = {
        {"picture.png", padded("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 3000, '\x11'),
         "picture.png does not look like a quest export: it looks like a PNG picture.",
         OpenOutcome::RefusedTooShort},
        {"maps.zip", padded("PK\x03\x04\x14\0\0\0", 900, '\0'),
         "maps.zip does not look like a quest export: it looks like a ZIP archive.",
         OpenOutcome::RefusedTooOld},
        {"notes.txt", padded("Caf\xC3\xA9 notes: the maps of the quest\n", 5000, 'x'),
         "notes.txt does not look like a quest export: it looks like text.",
         OpenOutcome::RefusedTooShort},
        {"short.txt", "hello\n", "short.txt does not look like a quest export: it looks like text.",
         OpenOutcome::RefusedTooShort},
        {"noise.bin", randomBytes(1 << 20),
         "noise.bin does not look like a quest export: its version field reads 0xBF2C, which no "
         "export holds.",
         OpenOutcome::RefusedTooOld},
        {"cut.qsu", real.substr(0, 5000),
         "cut.qsu is too short: 5,000 bytes, its sections need 227,698.",
         OpenOutcome::RefusedTooShort},
        {"old.qsu", asText(QuestBuilder().build(181).bytes()), kTooOldText,
         OpenOutcome::RefusedTooOld},
        {"older.qsu", asText(QuestBuilder().version(0x0190).bytes()), kTooOldText,
         OpenOutcome::RefusedTooOld},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFile file(c.name);
        ASSERT_TRUE(writeFile(file.path(), c.bytes));
        // Both commands must refuse in the same words, with only their own name changed, and print
        // nothing to the output stream.
        for (const char* command : {"info", "render"}) {
            const auto run = runWith({command, file.path()});
            EXPECT_EQ(run.exitCode, 3);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, "cartolux-cli " + std::string(command) + ": cannot open " +
                                   file.path() + ": " + c.message + "\n");
        }
        // The window keeps the texts of the version rule for every file.
        QuestExport quest;
        // Opens the same file without the command line, to show that the sniffed texts stay out of
        // the result the window uses.
        const OpenResult result = quest.open(file.path());
        EXPECT_EQ(result.outcome, c.windowOutcome);
        if (c.windowOutcome == OpenOutcome::RefusedTooOld) {
            // Holds for the ZIP archive and the noise too: the window calls them too old, although
            // the command line knows better.
            EXPECT_EQ(openReports(result).front().text, std::string(kTooOldText));
        }
    }
}

TEST(ExportCauses, ANewerExportKeepsItsWarningOnLinesThatNameTheProgram) {
    const TempFile file("newer.qsu");
    // Version 0x0200 is above 0x0192, the version of v1.92, so the export counts as newer even
    // with the low build number 3. It is opened all the same, with a warning and exit code 0.
    ASSERT_TRUE(writeFile(file.path(), asText(QuestBuilder().version(0x0200).build(3).bytes())));
    const auto run = runWith({"info", file.path()});
    EXPECT_EQ(run.exitCode, 0);
    // Each of the two lines of the warning carries the prefix, so the second can still be traced
    // to the command.
    EXPECT_EQ(run.err, "cartolux-cli info: warning: " + file.path() +
                           ": QSU files after v1.92b183 may be incompatible.\n"
                           "cartolux-cli info: warning: If I crash soon, you'll know why.\n");
    EXPECT_EQ(runWith({"info", file.path(), "--quiet"}).err, "");
}

TEST(ExportCauses, TheHeaderAloneDecides) {
    // Tests the bytes directly, with no file. The span only borrows them, which is enough for the
    // temporary strings below, as they live until the end of the call's full expression.
    const auto look = [](std::string_view bytes) {
        return nonExportLook(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    };
    // A two-byte signature counts only where the version is none an export has.
    std::string bitmapLike = padded("BM", 602, '\0');
    // The version is stored low byte first: 0x92 and 0x01 give 0x0192, which an export can have,
    // so "BM" at the start proves nothing.
    bitmapLike[32] = '\x92';
    bitmapLike[33] = '\x01';
    EXPECT_FALSE(look(bitmapLike));
    // Now the version reads 0x7F92, which no export has, and the same two letters decide.
    bitmapLike[33] = '\x7F';
    EXPECT_EQ(look(bitmapLike), "it looks like a bitmap picture");
    // The start of a real export is far too short to open, yet it must not be named as something
    // else. The same goes for no bytes at all.
    EXPECT_FALSE(look(asText(QuestBuilder().bytes()).substr(0, 602)));
    EXPECT_FALSE(look(""));
    EXPECT_TRUE(isPlausibleVersion(0x0192));
    EXPECT_TRUE(isPlausibleVersion(0x0255));
    // Lies between the two accepted values, so a plain range test would let it pass; its last
    // digit, A, is not a decimal one.
    EXPECT_FALSE(isPlausibleVersion(0x019A));
    EXPECT_FALSE(isPlausibleVersion(0));
    EXPECT_FALSE(isPlausibleVersion(-0x0192));
}

#ifndef _WIN32
// A pipe or a device maps as an empty file; it is named as what it is.
TEST(ExportCauses, APipeOrADeviceIsNamedAsSuch) {
    const testing_support::TestFolder folder;
    const std::string pipe = folder / "quest.qsu";
    // Nothing writes to this pipe, so a command that simply opened it for reading would block and
    // the test would hang instead of failing.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const struct {
        std::string path;
        const char* kind;
    } cases[] = {{pipe, "a pipe"}, {"/dev/null", "a device"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto run = runWith({"render", c.path});
        EXPECT_EQ(run.exitCode, 3);
        // The path stands twice, and in full both times: once as what cannot be opened, once as
        // the subject of the cause.
        EXPECT_EQ(run.err, "cartolux-cli render: cannot open " + c.path + ": " + c.path + " is " +
                               c.kind + "; give the export as a file\n");
    }
}
#endif

}  // namespace
}  // namespace cartolux::cli
