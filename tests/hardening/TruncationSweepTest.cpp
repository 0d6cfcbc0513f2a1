// Every prefix of a small valid export, from 0 bytes to all of it, placed so
// that the page after its last byte is inaccessible: each is refused cleanly,
// as too short, or as too old where its version says so, and only the whole
// export is accepted. A read past a prefix's end would fault.

#include <gtest/gtest.h>

#include <string>

#include "quest/QuestExport.h"
#include "tests/hardening/HardeningQuests.h"
#include "tests/support/GuardedRegion.h"

namespace cartolux::hardening {
namespace {

using test::GuardedRegion;

// What opening the first `length` bytes must give.
struct Expectation {
    OpenOutcome whole;          // the whole export
    bool tooOldOnceHeaderIsIn;  // the version rule refuses it
};

// Opens `open(length)` for every length; each length is placed before a guard
// page. The export is copied once per offset within a page, and the guard is
// moved down page by page, so the sweep costs one copy per page offset.
template <typename Check>
void sweepEveryPrefix(const Bytes& bytes, Check check) {
    const std::size_t page = GuardedRegion::pageSize();
    GuardedRegion region(bytes.size() + page);
    ASSERT_TRUE(region.isReady());
    for (std::size_t shift = 0; shift < page; ++shift) {
        // Lengths n with (shift + n) a multiple of the page size.
        const std::size_t first = (page - shift) % page;
        if (first > bytes.size()) continue;
        ASSERT_TRUE(region.setUsableSize(region.capacity()));
        std::copy(bytes.begin(), bytes.end(), region.base() + shift);
        std::size_t length = first + (bytes.size() - first) / page * page;
        for (;; length -= page) {
            ASSERT_TRUE(region.setUsableSize(shift + length));
            if (!check(region.base() + shift, length)) return;
            if (length < page) break;
        }
    }
}

void expectEveryPrefixRefused(const Bytes& bytes, const Expectation& expect) {
    QuestExport whole;
    ASSERT_EQ(whole.openBytes(bytes.data(), bytes.size(), "q.qsu").outcome, expect.whole);
    const std::size_t tilesStart = whole.sections().tiles;
    whole.close();

    std::size_t checked = 0;
    sweepEveryPrefix(bytes, [&](const std::uint8_t* data, std::size_t length) {
        ++checked;
        QuestExport quest;
        const OpenResult result = quest.openBytes(data, length, "q.qsu");
        const std::string trace = "length " + std::to_string(length);
        if (length == bytes.size()) {
            EXPECT_EQ(result.outcome, expect.whole) << trace;
            return result.outcome == expect.whole;
        }
        if (length >= kQuestHeaderSize && expect.tooOldOnceHeaderIsIn) {
            EXPECT_EQ(result.outcome, OpenOutcome::RefusedTooOld) << trace;
            EXPECT_FALSE(quest.isOpen()) << trace;
            return result.outcome == OpenOutcome::RefusedTooOld;
        }
        // Too short, with the file's size and what it needs; the message is
        // looked at for a sample of the lengths, which keeps the sweep quick.
        const bool sampled = length < 1024 || length % 61 == 0;
        const bool ok = result.outcome == OpenOutcome::RefusedTooShort && !quest.isOpen() &&
                        result.fileSize == length && result.neededSize > length &&
                        (length < kQuestHeaderSize
                             ? result.neededSize == kQuestHeaderSize
                             : length < tilesStart || result.neededSize == bytes.size()) &&
                        (!sampled || openFailureText(result).find(
                                         withThousands(result.neededSize)) != std::string::npos);
        EXPECT_TRUE(ok) << trace << ": outcome " << static_cast<int>(result.outcome) << ", needs "
                        << result.neededSize << ", says \"" << openFailureText(result) << "\"";
        return ok;
    });
    EXPECT_EQ(checked, bytes.size() + 1);
}

TEST(TruncationSweep, EveryCutOfAValidExportIsRefusedAsTooShort) {
    expectEveryPrefixRefused(soundQuest().bytes(), {OpenOutcome::Accepted, false});
}

TEST(TruncationSweep, EveryCutOfANewerExportIsRefusedAsTooShort) {
    QuestBuilder noMaps = soundQuest();
    noMaps.mapCount(0).version(0x0193).build(0);
    expectEveryPrefixRefused(noMaps.bytes(), {OpenOutcome::AcceptedNewer, false});
}

TEST(TruncationSweep, EveryCutOfAnOldExportHoldingItsHeaderIsRefusedAsTooOld) {
    expectEveryPrefixRefused(soundQuest().build(181).bytes(), {OpenOutcome::RefusedTooOld, true});
}

}  // namespace
}  // namespace cartolux::hardening
