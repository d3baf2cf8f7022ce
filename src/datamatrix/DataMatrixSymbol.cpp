// ECC 200 size lookup and module placement: the diagonal walk of the standard over the
// data regions, with its four corner patterns and wrap-around rules, spread into the
// symbol interior with zeros for the alignment patterns between regions.
#include "datamatrix/DataMatrixSymbol.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

// Every size has even row and column counts of at most kLargestSide, and no two sizes share
// both, so a size is found by half its counts: the table holds the index of each size there,
// -1 where there is none. The sampling ladder asks for a size on every attempt.
constexpr int32_t kLargestSide = 144;

struct SizeIndex {
    constexpr SizeIndex()
    {
        for (auto& row : index)
            for (int8_t& entry : row)
                entry = -1;
        for (size_t i = 0; i < kDataMatrixSizes.size(); ++i) {
            const DataMatrixSizeInfo& info = kDataMatrixSizes[i];
            index[info.rows / 2][info.columns / 2] = static_cast<int8_t>(i);
        }
    }
    int8_t index[kLargestSide / 2 + 1][kLargestSide / 2 + 1] = {};
};

constexpr bool SizesAreIndexable()
{
    for (size_t i = 0; i < kDataMatrixSizes.size(); ++i) {
        const DataMatrixSizeInfo& a = kDataMatrixSizes[i];
        if (a.rows < 0 || a.columns < 0 || a.rows > kLargestSide || a.columns > kLargestSide ||
            ((a.rows | a.columns) & 1) != 0)
            return false;
        for (size_t j = 0; j < i; ++j)
            if (kDataMatrixSizes[j].rows == a.rows && kDataMatrixSizes[j].columns == a.columns)
                return false;
    }
    return true;
}
static_assert(SizesAreIndexable(), "every size must have its own entry of the index");

constexpr SizeIndex kSizeIndex{};

} // namespace

const DataMatrixSizeInfo* FindDataMatrixSize(int32_t rows, int32_t columns)
{
    if (rows < 0 || columns < 0 || rows > kLargestSide || columns > kLargestSide ||
        ((rows | columns) & 1) != 0)
        return nullptr;
    const int i = kSizeIndex.index[rows / 2][columns / 2];
    return i < 0 ? nullptr : &kDataMatrixSizes[size_t(i)];
}

DataMatrixSymbol::DataMatrixSymbol(const DataMatrixSymbol& other)
    : columns(other.columns), rows(other.rows), rowPitch(other.rowPitch),
      columnPitch(other.columnPitch), size(other.size)
{
    for (int i = 0; i < 4; ++i)
        corners[i] = other.corners[i];
}

DataMatrixSymbol& DataMatrixSymbol::operator=(const DataMatrixSymbol& other)
{
    if (this != &other) {
        columns = other.columns;
        rows = other.rows;
        rowPitch = other.rowPitch;
        columnPitch = other.columnPitch;
        size = other.size;
        for (int i = 0; i < 4; ++i)
            corners[i] = other.corners[i];
        moduleMap.reset();
    }
    return *this;
}

namespace {

// The placement matrix of the data regions joined together; -1 marks a module not yet
// placed, 0 one the walk never reaches (the fixed bottom-right pattern).
class Placement {
public:
    Placement(int nrow, int ncol) : nrow(nrow), ncol(ncol), cells(size_t(nrow) * ncol, -1) {}

    void Run()
    {
        int chr = 0;
        int row = 4;
        int col = 0;
        do {
            if (row == nrow && col == 0)
                Corner1(chr++);
            if (row == nrow - 2 && col == 0 && ncol % 4 != 0)
                Corner2(chr++);
            if (row == nrow - 2 && col == 0 && ncol % 8 == 4)
                Corner3(chr++);
            if (row == nrow + 4 && col == 2 && ncol % 8 == 0)
                Corner4(chr++);
            do {
                if (row < nrow && col >= 0 && Cell(row, col) < 0)
                    Utah(row, col, chr++);
                row -= 2;
                col += 2;
            } while (row >= 0 && col < ncol);
            row += 1;
            col += 3;
            do {
                if (row >= 0 && col < ncol && Cell(row, col) < 0)
                    Utah(row, col, chr++);
                row += 2;
                col -= 2;
            } while (row < nrow && col >= 0);
            row += 3;
            col += 1;
        } while (row < nrow || col < ncol);
        for (int32_t& c : cells) {
            if (c < 0)
                c = 0;
        }
    }

    int32_t At(int row, int col) const { return cells[size_t(row) * ncol + col]; }

private:
    int32_t& Cell(int row, int col) { return cells[size_t(row) * ncol + col]; }

    // bit 1 is the most significant bit of the codeword.
    void Module(int row, int col, int chr, int bit)
    {
        if (row < 0) {
            row += nrow;
            col += 4 - ((nrow + 4) % 8);
        }
        if (col < 0) {
            col += ncol;
            row += 4 - ((ncol + 4) % 8);
        }
        if (row < 0 || row >= nrow || col < 0 || col >= ncol)
            return;
        Cell(row, col) = chr * 256 + (0x80 >> (bit - 1));
    }

    void Utah(int row, int col, int chr)
    {
        Module(row - 2, col - 2, chr, 1);
        Module(row - 2, col - 1, chr, 2);
        Module(row - 1, col - 2, chr, 3);
        Module(row - 1, col - 1, chr, 4);
        Module(row - 1, col, chr, 5);
        Module(row, col - 2, chr, 6);
        Module(row, col - 1, chr, 7);
        Module(row, col, chr, 8);
    }

    void Corner1(int chr)
    {
        Module(nrow - 1, 0, chr, 1);
        Module(nrow - 1, 1, chr, 2);
        Module(nrow - 1, 2, chr, 3);
        Module(0, ncol - 2, chr, 4);
        Module(0, ncol - 1, chr, 5);
        Module(1, ncol - 1, chr, 6);
        Module(2, ncol - 1, chr, 7);
        Module(3, ncol - 1, chr, 8);
    }

    void Corner2(int chr)
    {
        Module(nrow - 3, 0, chr, 1);
        Module(nrow - 2, 0, chr, 2);
        Module(nrow - 1, 0, chr, 3);
        Module(0, ncol - 4, chr, 4);
        Module(0, ncol - 3, chr, 5);
        Module(0, ncol - 2, chr, 6);
        Module(0, ncol - 1, chr, 7);
        Module(1, ncol - 1, chr, 8);
    }

    void Corner3(int chr)
    {
        Module(nrow - 3, 0, chr, 1);
        Module(nrow - 2, 0, chr, 2);
        Module(nrow - 1, 0, chr, 3);
        Module(0, ncol - 2, chr, 4);
        Module(0, ncol - 1, chr, 5);
        Module(1, ncol - 1, chr, 6);
        Module(2, ncol - 1, chr, 7);
        Module(3, ncol - 1, chr, 8);
    }

    void Corner4(int chr)
    {
        Module(nrow - 1, 0, chr, 1);
        Module(nrow - 1, ncol - 1, chr, 2);
        Module(0, ncol - 3, chr, 3);
        Module(0, ncol - 2, chr, 4);
        Module(0, ncol - 1, chr, 5);
        Module(1, ncol - 3, chr, 6);
        Module(1, ncol - 2, chr, 7);
        Module(1, ncol - 1, chr, 8);
    }

    int nrow;
    int ncol;
    std::vector<int32_t> cells;
};

} // namespace

namespace {

// The spread placement of one size, (rows - 2) x (columns - 2) entries.
std::vector<int32_t> SpreadPlacement(const DataMatrixSizeInfo& info)
{
    const int nrow = info.regionRows * info.regionsDown;
    const int ncol = info.regionColumns * info.regionsAcross;
    Placement placement(nrow, ncol);
    placement.Run();
    const int innerColumns = info.columns - 2;
    std::vector<int32_t> map(size_t(info.rows - 2) * innerColumns, 0);
    // Each data region is followed by two alignment columns (rows) of zeros, except the last.
    for (int r = 0; r < nrow; ++r) {
        const int symbolRow = r + 2 * (r / info.regionRows);
        for (int c = 0; c < ncol; ++c) {
            const int symbolColumn = c + 2 * (c / info.regionColumns);
            map[size_t(symbolRow) * innerColumns + symbolColumn] = placement.At(r, c);
        }
    }
    return map;
}

} // namespace

const std::vector<int32_t>& DataMatrixModuleMap(const DataMatrixSizeInfo& info)
{
    // The placement walk of a size is done once per thread.
    thread_local std::array<std::vector<int32_t>, kDataMatrixSizes.size()> placed;
    std::vector<int32_t>& cached = placed[size_t(&info - kDataMatrixSizes.data())];
    if (cached.empty())
        cached = SpreadPlacement(info);
    return cached;
}

const std::vector<uint32_t>& DataMatrixCodewordModules(const DataMatrixSizeInfo& info)
{
    thread_local std::array<std::vector<uint32_t>, kDataMatrixSizes.size()> inverted;
    std::vector<uint32_t>& cached = inverted[size_t(&info - kDataMatrixSizes.data())];
    if (cached.empty()) {
        const std::vector<int32_t>& map = DataMatrixModuleMap(info);
        const size_t total = size_t(info.TotalCodewords());
        cached.assign(total * 8, uint32_t(map.size()));
        for (size_t m = 0; m < map.size(); ++m) {
            const int32_t e = map[m];
            const size_t codeword = size_t(e >> 8);
            if (e == 0 || codeword >= total)
                continue;
            // Each entry carries one bit: 0x80 is bit 0 of the codeword's eight.
            for (int bit = 0; bit < 8; ++bit)
                if ((e & 0xFF) == (0x80 >> bit))
                    cached[codeword * 8 + size_t(bit)] = uint32_t(m);
        }
    }
    return cached;
}

int DataMatrixSymbol::BuildModuleMap(int32_t mapRows, int32_t mapColumns)
{
    const DataMatrixSizeInfo* info = FindDataMatrixSize(mapRows, mapColumns);
    if (info == nullptr)
        return 0;
    const std::vector<int32_t>& cached = DataMatrixModuleMap(*info);
    std::unique_ptr<int32_t[]> map(new (std::nothrow) int32_t[cached.size()]);
    if (!map)
        return 0;
    std::copy(cached.begin(), cached.end(), map.get());
    moduleMap = std::move(map);
    size = info;
    return 1;
}
