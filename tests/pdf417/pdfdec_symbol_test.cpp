// Decoding whole framed symbols: zint symbols drawn into bitmaps with a frame laid on them
// as a framing would, read, corrected and decoded back to zint's input.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "pdf417/ReaderPDF417.h"
#include "pdfdec_fixtures.h"

using pdfdec_test::EncodeMatrix;
using pdfdec_test::OwnedBitmap;
using pdfdec_test::SymbolMatrix;

namespace {

// Blank pixels on each side of the symbol. Draw, FrameOf and the blots all offset by it, so that
// the frame's corners and the erased cells land on the drawn modules.
constexpr int kMargin = 12;

// Keeps the scale and row height next to the image, because FrameOf works out the corners from
// them instead of searching the pixels.
struct Drawn {
    SymbolMatrix matrix;
    // Its bitmap points into its own pixel vector. Moving a Drawn keeps that buffer, but a copy's
    // bitmap would still point at the source's pixels.
    OwnedBitmap image;
    int scale;
    int rowHeight;
};

// flipped draws the rows bottom to top, so that the row numbers descend down the image.
Drawn Draw(const SymbolMatrix& m, int scale, int rowHeight, bool flipped = false)
{
    Drawn d{m, OwnedBitmap(m.symbol.width * scale + 2 * kMargin, m.rows * rowHeight + 2 * kMargin), scale, rowHeight};
    for (int r = 0; r < m.rows; ++r)
        for (int x = 0; x < m.symbol.width; ++x)
            if (m.symbol.At(r, x))
                for (int dy = 0; dy < rowHeight; ++dy)
                    for (int dx = 0; dx < scale; ++dx)
                        d.image.SetInk(kMargin + x * scale + dx, kMargin + (flipped ? m.rows - 1 - r : r) * rowHeight + dy);
    return d;
}

// Paints a rectangle of background over the drawing.
void Erase(Drawn& d, int x0, int y0, int w, int h)
{
    // There is no clipping, so the rectangle must lie inside the bitmap.
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            d.image.pixels[static_cast<size_t>(y) * d.image.bitmap.stride + x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
}

// Builds the frame a perfect framing would deliver: corners on the symbol's outer edges, the right
// and bottom ones one pixel past the last ink. claimedRows makes the frame lie about the row count
// while the corners stay true.
PDF417FrameRecord FrameOf(const Drawn& d, int ecLevel, int claimedRows = 0, bool ascending = true)
{
    PDF417FrameRecord record{};
    const int rows = claimedRows > 0 ? claimedRows : d.matrix.rows;
    const tagPOINT c1{kMargin, kMargin};
    const tagPOINT c2{kMargin + d.matrix.symbol.width * d.scale, kMargin};
    const tagPOINT c3{c2.x, kMargin + d.matrix.rows * d.rowHeight};
    const tagPOINT c4{kMargin, c3.y};
    // The row height is the true total height divided by the claimed rows, so claiming twice the
    // rows halves it and the frame still covers the same area.
    PDF417SymbolFrame::Set(&record.frame, d.matrix.columns, rows, ecLevel,
                           double(d.matrix.rows * d.rowHeight) / rows, d.scale, c1, c2, c3, c4, c1, c2, c3, c4,
                           Direction(1, 0), Direction(0, 1), 0);
    // The row order is built for the claimed count too, and ascending must be false for an image
    // drawn flipped.
    PDF417SetRowOrder(&record, rows, ascending);
    return record;
}

struct Outcome {
    int status;
    std::string text;
    int confidence;
    int rowsAfter;
};

// Takes the record by value because decoding may correct its row count. The caller's record stays
// as it was, and the corrected count comes back in rowsAfter.
Outcome DecodeDrawn(const Drawn& d, PDF417FrameRecord record)
{
    ReaderPDF417 reader;
    PDF417DecodeResult area{};
    Outcome o;
    o.status = reader.DecodeSymbol(&d.image.bitmap, &record, &area);
    if (o.status == 0 && area.data)
        o.text.assign(reinterpret_cast<const char*>(area.data), area.dataLength);
    // Confidence and text are both taken out before the release, and confidence also when decoding
    // failed.
    o.confidence = area.confidence;
    o.rowsAfter = record.frame.rows;
    PDF417ReleaseDecodeResult(&area);
    return o;
}

struct SymbolCase {
    const char* name;
    std::string data;
    int ecLevel, columns, scale, rowHeight;
};

// The bytes case gives its length of 14 because it starts with a zero byte, which would otherwise
// end the string at once.
const SymbolCase kSymbols[] = {
    {"text", "PDF417 symbol decoding, Text mode 123", 2, 4, 3, 9},
    {"numeric", "0123456789012345678901234567890123456789", 3, 3, 2, 6},
    {"bytes", std::string("\x00\xff\x80 bytes\x01\x02\x03\x04\xfe", 14), 4, 5, 3, 8},
    {"wide", "A wider symbol with many columns and a little more text in it.", 3, 12, 2, 5},
    {"tall", "tall narrow", 5, 1, 4, 12},
};

} // namespace

TEST(PdfdecSymbol, CleanSymbolsDecode)
{
    for (const SymbolCase& c : kSymbols) {
        auto m = EncodeMatrix(c.data, c.ecLevel, c.columns);
        ASSERT_TRUE(m) << c.name;
        Drawn d = Draw(*m, c.scale, c.rowHeight);
        const Outcome o = DecodeDrawn(d, FrameOf(d, c.ecLevel));
        EXPECT_EQ(o.status, 0) << c.name;
        EXPECT_EQ(o.text, c.data) << c.name;
        EXPECT_GT(o.confidence, 50) << c.name;
        EXPECT_EQ(o.rowsAfter, m->rows);
    }
}

// Blots over codewords cost confidence but not the text while the check codewords cover
// them; far too many never give another text.
TEST(PdfdecSymbol, DamagedSymbols)
{
    // The fixed seed puts the blots in the same places on every run.
    std::mt19937 rng(3);
    for (const SymbolCase& c : kSymbols) {
        auto m = EncodeMatrix(c.data, c.ecLevel, c.columns);
        ASSERT_TRUE(m);
        // Number of check codewords: 8 at level 2, 64 at level 5.
        const int k = 1 << (c.ecLevel + 1);
        // A quarter of k stays within reach even if every blot is an error at an unknown place,
        // which costs two check codewords: at level 2, 2 blots cost 4 of 8. Four times k is 32
        // draws there. Draws may hit a cell twice, so these are upper bounds.
        for (int blots : {k / 4, 4 * k}) {
            Drawn d = Draw(*m, c.scale, c.rowHeight);
            for (int b = 0; b < blots; ++b) {
                const int row = static_cast<int>(rng() % m->rows);
                const int col = static_cast<int>(rng() % m->columns);
                // 34 modules are the start pattern and the left row indicator. The blot covers
                // modules 3 to 13 of the 17 in a codeword, leaving three on each side, so the
                // neighbours stay whole. In the text symbol column 1 starts at 12 + (34 + 17 + 3)
                // * 3 = 174 pixels.
                Erase(d, kMargin + (34 + 17 * col + 3) * c.scale, kMargin + row * c.rowHeight, 11 * c.scale, c.rowHeight);
            }
            const Outcome o = DecodeDrawn(d, FrameOf(d, c.ecLevel));
            if (blots == k / 4) {
                EXPECT_EQ(o.status, 0) << c.name << " blots " << blots;
            }
            // Under heavy damage either outcome is allowed, but a symbol that does decode has to
            // carry the right text.
            if (o.status == 0) {
                EXPECT_EQ(o.text, c.data) << c.name << " blots " << blots;
            }
        }
    }
}

TEST(PdfdecSymbol, RowCountFromTheIndicators)
{
    const std::string text = "row count adopted from the indicators";
    auto m = EncodeMatrix(text, 2, 3);
    ASSERT_TRUE(m);
    // Claiming more than twice the rows: the indicators' count is taken, with the row order
    // and the codeword count that go with it, whichever way the rows run.
    for (const bool flipped : {false, true}) {
        SCOPED_TRACE(flipped ? "descending" : "ascending");
        Drawn d = Draw(*m, 3, 9, flipped);
        // The smallest claim above the limit and one well beyond it.
        for (const int claimed : {2 * m->rows + 1, 3 * m->rows}) {
            const Outcome adopted = DecodeDrawn(d, FrameOf(d, 2, claimed, !flipped));
            EXPECT_EQ(adopted.rowsAfter, m->rows) << claimed;
            ASSERT_EQ(adopted.status, 0) << claimed;
            EXPECT_EQ(adopted.text, text);
        }
    }
    // Exactly twice keeps the frame's count.
    Drawn d = Draw(*m, 3, 9);
    // The frame keeps its wrong count here, so success is not required; only a wrong text would
    // fail.
    const Outcome kept = DecodeDrawn(d, FrameOf(d, 2, 2 * m->rows));
    EXPECT_EQ(kept.rowsAfter, 2 * m->rows);
    if (kept.status == 0) {
        EXPECT_EQ(kept.text, text);
    }
}

TEST(PdfdecSymbol, BadFrames)
{
    auto m = EncodeMatrix("bad frames", 1, 2);
    ASSERT_TRUE(m);
    Drawn d = Draw(*m, 2, 6);
    ReaderPDF417 reader;
    PDF417DecodeResult area{};
    struct Case { int columns, rows; double moduleWidth; };
    // One value is out of range in each case: columns must be 1 to 30, rows at most 90 and not
    // zero, and the module width above zero.
    for (const Case& c : {Case{0, 4, 2.0}, Case{2, 0, 2.0}, Case{31, 4, 2.0}, Case{2, 91, 2.0}, Case{2, 4, 0.0}}) {
        // Made anew for each case, so that neither the last case's values nor any change by the
        // decoder carry over.
        PDF417FrameRecord record = FrameOf(d, 1);
        record.frame.columns = c.columns;
        record.frame.rows = c.rows;
        record.frame.moduleWidth = c.moduleWidth;
        EXPECT_EQ(reader.DecodeSymbol(&d.image.bitmap, &record, &area), -1);
    }
    // All four corners on one point: no mapping.
    PDF417FrameRecord collapsed = FrameOf(d, 1);
    collapsed.frame.corner2 = collapsed.frame.corner3 = collapsed.frame.corner4 = collapsed.frame.corner1;
    EXPECT_EQ(reader.DecodeSymbol(&d.image.bitmap, &collapsed, &area), -1);
    EXPECT_EQ(reader.DecodeSymbol(nullptr, &collapsed, &area), -1);
    PDF417ReleaseDecodeResult(&area);
}
