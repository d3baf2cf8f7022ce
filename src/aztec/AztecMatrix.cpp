// Aztec matrix layout (finder, orientation marks, reference grid, mode message and the data
// codeword spiral), corner construction, codeword correction and data decoding.
#include "aztec/AztecMatrix.h"

#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

#include "aztec/AztecCandidate.h"
#include "aztec/AztecTables.h"
#include "aztec/DecoderAztec.h"
#include "core/ecc/BitStream.h"
#include "core/ecc/DecodeConfidence.h"
#include "core/ecc/ReedSolomon.h"
#include "core/geometry/BresenhamLine.h"

// Only the kind is set from the argument. Dimensions, codeword parameters and the cell map come
// from SetLayers, which has to succeed before cells are addressed or words corrected.
AztecMatrix::AztecMatrix(int32_t kind) : kind(kind) {}

AztecMatrix::~AztecMatrix() = default;

// Cells are stored row by row. A missing map and an index outside the symbol both give null, which
// lets the drawing code probe positions without its own bounds checks.
AztecModuleCell* AztecMatrix::CellAt(int row, int column)
{
    if (!map || row < 0 || column < 0 || row >= rows || column >= columns)
        return nullptr;
    return &map[static_cast<size_t>(row) * columns + column];
}

const AztecModuleCell* AztecMatrix::CellAt(int row, int column) const
{
    return const_cast<AztecMatrix*>(this)->CellAt(row, column);
}

// The old map is dropped first, so after a failure CellAt gives null everywhere instead of cells
// of the previous layout. The Unassigned start value matters: PlaceModeMessage fills only cells
// that still have it.
int AztecMatrix::AllocateModuleMap()
{
    map.reset();
    if (rows <= 0 || columns <= 0)
        return 0;
    const size_t count = static_cast<size_t>(rows) * columns;
    map.reset(new (std::nothrow) AztecModuleCell[count]);
    if (!map)
        return 0;
    for (size_t i = 0; i < count; ++i)
        map[i] = AztecModuleCell{AztecModuleCell::Unassigned, 0, 0, 1};
    return 1;
}

// Returns 0 and leaves the cell alone when it is null or, for data bits, when the word or bit
// index reaches the layout's limit. The other kinds skip that check, since they pass 0 for both
// indices.
int AztecMatrix::AssignCell(AztecModuleCell* cell, int cellKind, int word, int bit, int colour)
{
    if (!cell)
        return 0;
    if (cellKind == AztecModuleCell::DataBit && (word >= codewordCount || bit >= bitsPerCodeword))
        return 0;
    cell->kind = cellKind;
    cell->word = static_cast<uint16_t>(word);
    cell->bit = static_cast<uint16_t>(bit);
    cell->colour = colour;
    return 1;
}

// The four corner cells are written twice with the same values. A cell off the map clears the
// result but does not stop the drawing.
int AztecMatrix::DrawSquareRing(int top, int left, int height, int width, int cellKind, int colour)
{
    int ok = 1;
    for (int c = left; c < left + width; ++c) {
        ok &= AssignCell(CellAt(top, c), cellKind, 0, 0, colour);
        ok &= AssignCell(CellAt(top + height - 1, c), cellKind, 0, 0, colour);
    }
    for (int r = top; r < top + height; ++r) {
        ok &= AssignCell(CellAt(r, left), cellKind, 0, 0, colour);
        ok &= AssignCell(CellAt(r, left + width - 1), cellKind, 0, 0, colour);
    }
    return ok;
}

namespace {

// Finder of `darkRings` dark rings around the dark centre cell.
void DrawBullseye(AztecMatrix* m, int darkRings)
{
    const int cy = m->GetRows() / 2, cx = m->GetColumns() / 2;
    m->AssignCell(m->CellAt(cy, cx), AztecModuleCell::FinderDark, 0, 0, 1);
    // Rings grow outwards by one module a side, and size / 2 is the distance from the centre, dark
    // when even. With two dark rings the sizes are 3, 5, 7 and 9, of which 5 and 9 are dark; with
    // three, size 13 is the last dark one.
    for (int size = 3; size <= 4 * darkRings + 1; size += 2) {
        const bool dark = (size / 2) % 2 == 0;
        m->DrawSquareRing(cy - size / 2, cx - size / 2, size, size,
                          dark ? AztecModuleCell::FinderDark : AztecModuleCell::FinderLight, dark ? 1 : 2);
    }
}

} // namespace

// Marks three cells at each corner of the n by n ring around the finder. Clockwise from the top
// left the corners hold 3, 2, 1 and 0 dark cells, so no rotation looks like another. The results
// are joined with & rather than &&, so a failed cell does not keep the later ones from being
// written.
int AztecMatrix::MarkOrientation(int n)
{
    const int cy = rows / 2, cx = columns / 2, h = n / 2;
    const int ok =
        AssignCell(CellAt(cy - h, cx - h), AztecModuleCell::FinderDark, 0, 0, 1) &
        AssignCell(CellAt(cy - h, cx - h + 1), AztecModuleCell::FinderDark, 0, 0, 1) &
        AssignCell(CellAt(cy - h + 1, cx - h), AztecModuleCell::FinderDark, 0, 0, 1) &
        AssignCell(CellAt(cy - h, cx + h), AztecModuleCell::FinderDark, 0, 0, 1) &
        AssignCell(CellAt(cy - h + 1, cx + h), AztecModuleCell::FinderDark, 0, 0, 1) &
        AssignCell(CellAt(cy - h, cx + h - 1), AztecModuleCell::FinderLight, 0, 0, 2) &
        AssignCell(CellAt(cy + h - 1, cx + h), AztecModuleCell::FinderDark, 0, 0, 1) &
        AssignCell(CellAt(cy + h, cx + h), AztecModuleCell::FinderLight, 0, 0, 2) &
        AssignCell(CellAt(cy + h, cx + h - 1), AztecModuleCell::FinderLight, 0, 0, 2) &
        AssignCell(CellAt(cy + h, cx - h), AztecModuleCell::FinderLight, 0, 0, 2) &
        AssignCell(CellAt(cy + h, cx - h + 1), AztecModuleCell::FinderLight, 0, 0, 2) &
        AssignCell(CellAt(cy + h - 1, cx - h), AztecModuleCell::FinderLight, 0, 0, 2);
    return ok;
}

// Numbers the free cells of the ring clockwise from the top left, in 4-bit words with the highest
// bit first. It must run after the orientation marks and, for full-range symbols, the reference
// grid, because cells already assigned are passed over without using up a bit.
int AztecMatrix::PlaceModeMessage(int n)
{
    const int cy = rows / 2, cx = columns / 2, h = n / 2;
    int word = 0, bit = 3;
    auto place = [&](int r, int c) {
        AztecModuleCell* cell = CellAt(r, c);
        if (!cell)
            return 0;
        if (cell->kind != AztecModuleCell::Unassigned)
            return 1;
        cell->kind = AztecModuleCell::ModeBit;
        cell->word = static_cast<uint16_t>(word);
        cell->bit = static_cast<uint16_t>(bit);
        if (--bit < 0) {
            bit = 3;
            ++word;
        }
        return 1;
    };
    int ok = 1;
    // Each side covers n - 2 cells and stops short of the next corner's marks. For n = 11 that is
    // 9 cells, 2 of them marks, so 4 x 7 = 28 bits or 7 words. For n = 15 it is 13 cells less 2
    // marks and 1 grid cell, so 40 bits or 10 words.
    for (int i = 0; i < n - 2; ++i)
        ok &= place(cy - h, cx - h + i);
    for (int i = 0; i < n - 2; ++i)
        ok &= place(cy - h + i, cx + h);
    for (int i = 0; i < n - 2; ++i)
        ok &= place(cy + h, cx + h - i);
    for (int i = 0; i < n - 2; ++i)
        ok &= place(cy + h - i, cx - h);
    return ok;
}

// With 37 rows the centre is 18, and the grid indices are 2, 18 and 34.
bool AztecMatrix::IsGridIndex(int index) const
{
    // Full-range symbols only: the lines at the centre and every 16 modules from it.
    return kind == 2 && (index - rows / 2) % 16 == 0;
}

// Lays the codewords in a counterclockwise spiral two modules wide, from the outermost layer
// inwards, starting at the top left with the highest bit of word 0. The grid must already be drawn
// and gridModules counted, since both the padding and the path depend on them.
int AztecMatrix::PlaceCodewords(int layerCount)
{
    auto isGrid = [&](int r, int c) {
        const AztecModuleCell* cell = CellAt(r, c);
        return cell && (cell->kind == AztecModuleCell::GridDark || cell->kind == AztecModuleCell::GridLight);
    };
    // Modules that belong to neither codewords, core nor grid are padding at the start of the
    // spiral. They are skipped in pairs, so a leftover of 4 skips 2 rows of the first left side.
    const int leftover = rows * columns - totalBits - coreArea - gridModules;
    int skip = leftover > 0 ? leftover / 2 : 0;
    if (skip > 0) {
        // A grid row among the skipped rows holds no pair and so absorbs no padding; one more row
        // is skipped to make up for it.
        for (int r = 0; r < skip; ++r)
            if (isGrid(r, 0)) {
                ++skip;
                break;
            }
    }
    int word = 0, bit = bitsPerCodeword - 1;
    int ok = 1;
    auto place = [&](int r, int c) {
        AztecModuleCell* cell = CellAt(r, c);
        if (!cell) {
            ok = 0;
            return;
        }
        // Once the last codeword is placed, the remaining cells keep their earlier kind.
        if (word >= codewordCount)
            return;
        cell->kind = AztecModuleCell::DataBit;
        cell->word = static_cast<uint16_t>(word);
        cell->bit = static_cast<uint16_t>(bit);
        if (--bit < 0) {
            bit = bitsPerCodeword - 1;
            ++word;
        }
    };
    // Places the outer module, then the inner one. Testing the outer cell is enough: a grid line
    // crossing the band covers both cells, and one running along it is handled by w.
    auto pair = [&](int r0, int c0, int r1, int c1) {
        if (isGrid(r0, c0))
            return;
        place(r0, c0);
        place(r1, c1);
    };
    int r = 0, c = 0, s = rows;
    for (int layer = 0; layer < layerCount && s > 0; ++layer) {
        // The layer's corner lies on the diagonal of a square, centred symbol, so a grid corner
        // means that a grid line runs along all four sides. The path moves in by one module, which
        // takes two off the side length.
        if (isGrid(r, c)) {
            ++r;
            ++c;
            s -= 2;
        }
        // w is 1 when a grid line separates the outer and inner modules of this layer. The inner
        // module then lies two steps in instead of one, and each leg is one pair shorter.
        const int w = isGrid(r, c + 1) ? 1 : 0;
        const int innerColumn = c + 1 + w, innerBottom = r + s - 2 - w;
        const int innerRight = c + s - 2 - w, innerTop = r + 1 + w;
        // The legs run down the left side, right along the bottom, up the right side and left
        // along the top. Each starts at a corner and ends before the band of the next, so no cell
        // is used twice. With s = 15 and w = 0 a leg has 13 pairs, and the four cover 4 x 13 x 2 =
        // 104 modules, which is 15 x 15 less the 11 x 11 core.
        for (int row = r + (layer == 0 ? skip : 0); row <= r + s - 3 - w; ++row)
            pair(row, c, row, innerColumn);
        for (int col = c; col <= c + s - 3 - w; ++col)
            pair(r + s - 1, col, innerBottom, col);
        for (int row = r + s - 1; row >= r + 2 + w; --row)
            pair(row, c + s - 1, row, innerRight);
        for (int col = c + s - 1; col >= c + 2 + w; --col)
            pair(r, col, innerTop, col);
        // The layer took two modules on each side, or three with the grid line inside it, so s
        // shrinks by 4 or 6.
        if (w) {
            r += 3;
            c += 3;
            s -= 6;
        } else {
            r += 2;
            c += 2;
            s -= 4;
        }
    }
    return ok;
}

// Sets the dimensions before allocating, as the map size comes from them. gridModules starts at 0,
// which is final for compact symbols; the full-range layout counts its grid afterwards.
int AztecMatrix::LayoutFromTable(int layerCount, const AztecLayerInfo& info, int area)
{
    rows = columns = info.size;
    codewordCount = info.codewords;
    bitsPerCodeword = info.bitsPerWord;
    totalBits = info.totalBits;
    fieldSize = info.fieldSize;
    polynomial = info.polynomial;
    layers = layerCount;
    coreArea = area;
    gridModules = 0;
    return AllocateModuleMap();
}

int AztecMatrixCompact::SetLayers(int layerCount)
{
    // The range check also guards the table index on the next step. The area 121 is the 11 x 11
    // core that PlaceCodewords leaves out of its padding count.
    if (layerCount < 1 || layerCount > 4)
        return 0;
    if (!LayoutFromTable(layerCount, kAztecCompactLayers[layerCount - 1], 121))
        return 0;
    DrawFinder();
    PlaceModeMessage(11);
    return PlaceCodewords(layerCount);
}

void AztecMatrixCompact::DrawFinder()
{
    DrawBullseye(this, 2);
    MarkOrientation(11);
}

int AztecMatrixFull::SetLayers(int layerCount)
{
    if (layerCount < 1 || layerCount > 32)
        return 0;
    if (!LayoutFromTable(layerCount, kAztecFullLayers[layerCount - 1], 225))
        return 0;
    // The order matters: the finder overwrites the grid inside the core, the mode message steps
    // over the grid cells left in its ring, and PlaceCodewords needs the finished grid and its
    // count.
    DrawReferenceGrid();
    DrawFinder();
    PlaceModeMessage(15);
    return PlaceCodewords(layerCount);
}

void AztecMatrixFull::DrawReferenceGrid()
{
    const int centre = rows / 2;
    gridModules = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const bool onRow = (r - centre) % 16 == 0, onColumn = (c - centre) % 16 == 0;
            if (!onRow && !onColumn)
                continue;
            // Along a grid row the colour alternates with the column, and vice versa; dark
            // where the other index has the centre's parity.
            const int along = onRow ? c : r;
            const bool dark = (along - centre) % 2 == 0;
            AssignCell(CellAt(r, c), dark ? AztecModuleCell::GridDark : AztecModuleCell::GridLight, 0, 0,
                       dark ? 1 : 2);
            // Grid cells inside the 15 x 15 core are already part of coreArea and must not be
            // subtracted twice. With 19 rows only the centre row and column are grid lines, and
            // they leave 4 x 2 = 8 cells outside the core.
            if (std::abs(r - centre) > 7 || std::abs(c - centre) > 7)
                ++gridModules;
        }
}

void AztecMatrixFull::DrawFinder()
{
    DrawBullseye(this, 3);
    MarkOrientation(15);
}

// For a rune the argument is its value, not a layer count, and it is kept in layers; anything
// outside 0 to 255 becomes 0. There are no codewords, so only the finder and orientation marks are
// drawn.
int AztecMatrixRune::SetLayers(int value)
{
    rows = columns = 11;
    codewordCount = 0;
    bitsPerCodeword = 0;
    totalBits = 0;
    fieldSize = 0;
    polynomial = 0;
    coreArea = 121;
    gridModules = 0;
    layers = value >= 0 && value < 256 ? value : 0;
    if (!AllocateModuleMap())
        return 0;
    DrawFinder();
    return 1;
}

void AztecMatrixRune::DrawFinder()
{
    DrawBullseye(this, 2);
    MarkOrientation(11);
}

// Replaces the decoded bytes with a copy and clears the transitions, so new transitions must be
// stored after this call. Null or empty input just clears the data and counts as success. The
// extra zero byte ends the text and is not part of dataLength.
int AztecMatrix::SetData(const uint8_t* bytes, int length)
{
    data.reset();
    dataLength = 0;
    transitions.clear();
    if (!bytes || length <= 0)
        return 1;
    data.reset(new (std::nothrow) uint8_t[static_cast<size_t>(length) + 1]);
    if (!data)
        return 0;
    std::copy(bytes, bytes + length, data.get());
    data[length] = 0;
    dataLength = length;
    return 1;
}

// Corrects the words in place, data words first and check words after them. The array may be
// changed even when 0 is returned, because zero data words are overwritten before the limits are
// tested.
int AztecMatrix::CorrectCodewords(int32_t* words)
{
    const int n = codewordCount, d = dataCodewords, b = bitsPerCodeword;
    const int c = n - d;
    if (!words || c <= 0 || d < 0 || b <= 0)
        return 0;
    std::vector<int32_t> erasures;
    erasures.reserve(static_cast<size_t>(d));
    const int32_t valueMask = (1 << b) - 1;
    for (int p = 0; p < d; ++p) {
        // Bit stuffing keeps a valid data word from being all zeros, so such a word is a known bad
        // position. As an erasure it costs one check word instead of the two that an error costs.
        if ((words[p] & valueMask) == 0) {
            erasures.push_back(p);
            words[p] = p & valueMask;
        }
    }
    int zeroChecks = 0;
    for (int p = d; p < n; ++p)
        if (words[p] == 0)
            ++zeroChecks;
    const int e = static_cast<int>(erasures.size());
    // Zero check words are not passed on as erasures but do count towards giving up. With 10 check
    // words, 5 zeros are still tried and 6 are refused. The second test matters for very small c
    // and keeps maxErrors from going negative.
    if (e + zeroChecks > c / 2 || e + zeroChecks >= c - 1) {
        confidence = 0;
        return 0;
    }
    // Each erasure costs one check word and each error two; two check words always stay
    // unused, as for the erasures above. A decode that spends every check word finds a
    // codeword near almost any word when the check words are few, so it proves nothing.
    const int maxErrors = (c - 2 - e) / 2;
    ReedSolomonInt rs(fieldSize, polynomial);
    if (rs.Decode(words, n, c, erasures.empty() ? nullptr : erasures.data(), e, 1, maxErrors) != 0) {
        confidence = 0;
        return 0;
    }
    DecodeConfidence conf(rs.GetCorrectedCount(), e, c);
    confidence = conf.GetConfidence();
    // A successful correction still counts as a failure when its confidence comes out as 0.
    return confidence != 0;
}

// Packs the data words into a bit stream without their stuffed bits and decodes that. The words
// should already have been through CorrectCodewords; the check words behind them are not read.
int AztecMatrix::DecodeData(const int32_t* words)
{
    const int b = bitsPerCodeword;
    if (!words || b <= 0 || dataCodewords > codewordCount)
        return 0;
    BitStream stream;
    if (!stream.ReserveBits(totalBits))
        return 0;
    const int32_t allOnes = (1 << b) - 1;
    for (int i = 0; i < dataCodewords; ++i) {
        // With 6-bit words, 000001 is written as five zeros and 111110 as five ones; all other
        // values are written in full.
        const int32_t w = words[i] & allOnes;
        // A codeword of b-1 equal bits carries one stuffed complementary bit at its end.
        const int ok = (w == 1 || w == allOnes - 1) ? stream.WriteBits(b - 1, static_cast<uint32_t>(w >> 1))
                                                    : stream.WriteBits(b, static_cast<uint32_t>(w));
        if (!ok)
            return 0;
    }
    DecoderAztec decoder(&stream);
    if (decoder.Decode() != DecoderAztec::Ok) {
        // Drops the result of any earlier decode, so a failure leaves no stale bytes or
        // transitions.
        SetData(nullptr, 0);
        return 0;
    }
    if (!SetData(decoder.Data(), decoder.Length()))
        return 0;
    // Has to follow SetData, which clears the transitions.
    transitions = decoder.Transitions();
    return 1;
}

// Finds the symbol's outer corners by walking from the sub-pixel centre half the width, then half
// the height, along the fitted side lines. All four side fits must exist, as SideLine dereferences
// them. Corners run top left, top right, bottom right, bottom left.
int AztecMatrix::CornersFromAxes(const AztecCandidate* cand)
{
    const FPixel centre{cand->subX, cand->subY};
    // Half the symbol in pixels: 15 columns of 4 pixels give 30.
    const double halfW = columns * 0.5 * cand->moduleSizeA;
    const double halfH = rows * 0.5 * cand->moduleSizeB;
    const FPixel* q = cand->refined;
    for (int j = 0; j < 4; ++j) {
        const bool left = j == 0 || j == 3, top = j == 0 || j == 1;
        // Towards corner j's end of each side.
        const FPixel h0a = left ? q[1] : q[0], h0b = left ? q[0] : q[1];
        const FPixel h2a = left ? q[2] : q[3], h2b = left ? q[3] : q[2];
        const FPixel v1a = top ? q[2] : q[1], v1b = top ? q[1] : q[2];
        const FPixel v3a = top ? q[3] : q[0], v3b = top ? q[0] : q[3];
        const LineFit& s0 = cand->SideLine(0);
        const LineFit& s1 = cand->SideLine(1);
        const LineFit& s2 = cand->SideLine(2);
        const LineFit& s3 = cand->SideLine(3);
        const FPixel hMoves[2] = {StepAlongSlope(halfW, s0.slope, s0.steep, centre, h0a, h0b),
                                  StepAlongSlope(halfW, s2.slope, s2.steep, centre, h2a, h2b)};
        double sx = 0.0, sy = 0.0;
        // Opposite sides may differ in slope, so both are used in each direction. The two sideways
        // moves times the two vertical ones give four estimates of the corner, hence the division
        // by 4.
        for (const FPixel& h : hMoves) {
            const FPixel p1 = StepAlongSlope(halfH, s1.slope, s1.steep, h, v1a, v1b);
            const FPixel p3 = StepAlongSlope(halfH, s3.slope, s3.steep, h, v3a, v3b);
            sx += p1.x + p3.x;
            sy += p1.y + p3.y;
        }
        subCorners[j] = FPixel{sx / 4.0, sy / 4.0};
        corners[j] = tagPOINT{TruncToInt(subCorners[j].x + 0.5), TruncToInt(subCorners[j].y + 0.5)};
    }
    return 1;
}

// Takes the refined square around the core as it is, so these corners do not reach out to the data
// layers as those of CornersFromAxes do.
int AztecMatrixCompact::CornersFromCore(const AztecCandidate* cand)
{
    for (int j = 0; j < 4; ++j) {
        subCorners[j] = cand->refined[j];
        corners[j] = tagPOINT{TruncToInt(cand->refined[j].x + 0.5), TruncToInt(cand->refined[j].y + 0.5)};
    }
    return 1;
}

int AztecMatrixFull::CornersFromCore(const AztecCandidate* cand)
{
    for (int j = 0; j < 4; ++j) {
        subCorners[j] = cand->refined[j];
        corners[j] = tagPOINT{TruncToInt(cand->refined[j].x + 0.5), TruncToInt(cand->refined[j].y + 0.5)};
    }
    return 1;
}

// Pushes each side of the refined square two modules outwards and intersects neighbouring sides to
// get the corners. It works on whole pixels, so subCorners carry no fraction here.
int AztecMatrixRune::CornersFromCore(const AztecCandidate* cand)
{
    tagPOINT q[4];
    for (int j = 0; j < 4; ++j)
        q[j] = tagPOINT{TruncToInt(cand->refined[j].x + 0.5), TruncToInt(cand->refined[j].y + 0.5)};
    auto mid = [](tagPOINT a, tagPOINT b) { return tagPOINT{(a.x + b.x) / 2, (a.y + b.y) / 2}; };
    // Side i runs from q[i] to q[i+1]; its opposite is side i+2.
    tagPOINT moved[4];
    Direction along[4];
    for (int i = 0; i < 4; ++i) {
        const tagPOINT m = mid(q[i], q[(i + 1) % 4]);
        const tagPOINT opposite = mid(q[(i + 2) % 4], q[(i + 3) % 4]);
        // Even sides are the top and bottom, which move vertically and so use the vertical module
        // size B; odd sides use A. A size of 3.4 gives a move of 7 pixels.
        const double size = (i % 2 == 0) ? cand->moduleSizeB : cand->moduleSizeA;
        Direction out;
        out.SetFromPoints(opposite, m);
        BresenhamLine::PointAtDistance(m, out, TruncToInt(2.0 * size + 0.5), &moved[i]);
        // The side's direction is taken between the midpoints of its two neighbouring sides. If
        // these coincide, the side's own end points supply it.
        along[i].SetFromPoints(mid(q[(i + 3) % 4], q[i]), mid(q[(i + 1) % 4], q[(i + 2) % 4]));
        if (!along[i].IsNonZero())
            along[i].SetFromPoints(q[i], q[(i + 1) % 4]);
    }
    for (int j = 0; j < 4; ++j) {
        const int a = (j + 3) % 4, b = j;  // the sides meeting at q[j]
        IntersectLines(&corners[j], moved[a].x, moved[a].y, along[a], moved[b].x, moved[b].y, along[b]);
        subCorners[j] = FPixel{static_cast<double>(corners[j].x), static_cast<double>(corners[j].y)};
    }
    return 1;
}

// No pixels are sampled for a rune: its value already comes with the candidate.
int AztecMatrixRune::SampleBilinear(const RecognizerOptions* options, const Bitmap* bitmap,
                                    AztecCandidate* candidate)
{
    return DecodeRune(options, bitmap, candidate);
}

int AztecMatrixRune::DecodeRune(const RecognizerOptions*, const Bitmap*, AztecCandidate* cand)
{
    if (!cand || cand->kind != 3)
        return 0;
    if (!SetLayers(cand->runeValue))
        return 0;
    CornersFromCore(cand);
    char text[8];
    // SetLayers has limited the value to 0 to 255, so three digits suffice; 7 becomes "007".
    std::snprintf(text, sizeof text, "%03d", layers);
    SetData(reinterpret_cast<const uint8_t*>(text), 3);
    // A confidence below 30 is reported as 0, yet the method still returns 1.
    confidence = cand->confidence > 29 ? cand->confidence : 0;
    return 1;
}

// Angle of the top edge, from corner 0 to corner 1, in whole degrees counterclockwise from 0 to
// 359, with y pointing down. The corners must be set first.
int AztecMatrix::ComputeAngle()
{
    const int dx = corners[0].x - corners[1].x, dy = corners[0].y - corners[1].y;
    // A vertical edge gives 90 when corner 0 is below corner 1 and 270 when it is above;
    // coinciding corners also give 90.
    if (dx == 0) {
        angle = dy < 0 ? 270 : 90;
        return angle;
    }
    // The vector runs from corner 1 back to corner 0, so half a turn is added to get the reading
    // direction. For corners (0,40) and (40,0), atan2 gives 135, negated to -135, and the loop
    // brings it to 45. A level edge with corner 0 on the left gives 0.
    double a = -std::atan2(static_cast<double>(dy), static_cast<double>(dx)) * 180.0 / 3.14159265359;
    if (dy <= 0)
        a += 180.0;
    while (a < 0.0)
        a += 180.0;
    angle = static_cast<int>(a);
    return angle;
}
