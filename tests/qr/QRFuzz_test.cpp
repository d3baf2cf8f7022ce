// Random data streams and random module grids through the QR decoding chain: nothing may be
// read or written outside the symbol's tables and text, and a symbol reported as read carries
// a consistent result.
#include "QRTestGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// The ASSERT lines return only from this helper, so a bad length skips the position loop but the
// calling test goes on. Positions may repeat, because a header adds no text, and the last one may
// equal textLength.
void ExpectConsistentText(const QRMatrix& m)
{
    ASSERT_GE(m.textLength, 0);
    ASSERT_LE(m.textLength, QRMaxTextLength);
    int previous = 0;
    for (const ModeTransition& t : m.modeTransitions) {
        EXPECT_GE(t.position, previous);
        EXPECT_LE(t.position, m.textLength);
        previous = t.position;
    }
}

TEST(QRFuzz, RandomSegmentStreams)
{
    // A fixed seed makes a failing trial repeatable; an extra draw anywhere shifts all the later
    // trials.
    std::mt19937 rng(5108);
    // Mode indicators of every kind (and invalid ones) followed by random fields.
    constexpr uint32_t kIndicators[] = {0x1, 0x2, 0x4, 0x8, 0x7, 0x5, 0x9, 0x3, 0x0, 0x6, 0xF};
    for (int trial = 0; trial < 3000; ++trial) {
        const int version = 1 + static_cast<int>(rng() % 40);
        auto m = qrtest::NewMatrix();
        ASSERT_TRUE(m->SetVersion(version));
        m->confidence = 100;
        const int bits = static_cast<int>(rng() % 3000);
        // A draw of 0 bits still allocates one, and the loop below then writes nothing.
        m->stream.Allocate(bits > 0 ? bits : 1);
        int written = 0;
        while (written + 4 <= bits) {
            if (rng() % 3 == 0) {
                m->stream.WriteBits(4, kIndicators[rng() % 11]);
                written += 4;
            }
            // The indicator may have used up the last 4 bits. Without this exit widest would be 0
            // and the modulo below would divide by zero.
            if (written == bits)
                break;
            const unsigned widest = static_cast<unsigned>(std::min(16, bits - written));
            const int width = 1 + static_cast<int>(rng() % widest);
            m->stream.WriteBits(width, static_cast<uint32_t>(rng()) & ((1u << width) - 1));
            written += width;
        }
        SCOPED_TRACE(testing::Message() << "version " << version << ", " << bits << " bits");
        // The result is ignored on purpose: a random stream may decode or fail, and only the state
        // it leaves behind is checked.
        m->DecodeSegments();
        ExpectConsistentText(*m);
    }
}

TEST(QRFuzz, RandomModuleGridsOfEverySize)
{
    std::mt19937 rng(5107);
    // One matrix serves all the grids, so what an earlier size left behind is exercised too.
    auto m = qrtest::NewMatrix();
    for (int version = 1; version <= 40; ++version) {
        const int size = 17 + 4 * version;
        for (int trial = 0; trial < 12; ++trial) {
            // Rows padded by a few bytes, in a buffer of exactly that size.
            const int stride = size + static_cast<int>(rng() % 4);
            std::vector<uint8_t> grid(static_cast<size_t>(stride) * size);
            for (uint8_t& module : grid)
                module = static_cast<uint8_t>(rng() % 2);
            SCOPED_TRACE(testing::Message() << "version " << version << " trial " << trial);
            // A random grid is allowed to read by chance. An accepted one must be above the
            // confidence of 30 that a symbol without data ends with.
            if (m->DecodeModuleGrid(grid.data(), size, stride)) {
                EXPECT_GE(m->confidence, 31);
                EXPECT_GT(m->textLength, 0);
            }
            ExpectConsistentText(*m);
        }
    }
}

TEST(QRFuzz, DamagedSymbolsNeverReadAsAnotherText)
{
    std::mt19937 rng(5105);
    const std::string data = "FUZZ 0123456789 fuzz";
    for (int level = 1; level <= 4; ++level) {
        const qrtest::ModuleGrid clean = qrtest::EncodeQR(data, level, 3, -1);
        ASSERT_GT(clean.size, 0);
        for (int trial = 0; trial < 150; ++trial) {
            qrtest::ModuleGrid grid = clean;
            const int flips = 1 + static_cast<int>(rng() % 120);
            // Places are drawn with replacement, so a module hit twice is restored and flips is
            // only an upper bound on the damage. Function modules can be hit as well.
            for (int f = 0; f < flips; ++f)
                grid.modules[rng() % grid.modules.size()] ^= 1;
            auto m = qrtest::NewMatrix();
            // Failing to read is a valid outcome here; only a different text is an error.
            if (qrtest::DecodeGrid(*m, grid)) {
                EXPECT_EQ(qrtest::TextOf(*m), data) << "level " << level << ", " << flips << " flips";
            }
            ExpectConsistentText(*m);
        }
    }
}

} // namespace
