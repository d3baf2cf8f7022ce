// ECC 200 symbol sizes and the geometry of one located symbol: its corners, module pitches
// and the module map that tells, for every module inside the finder and timing border,
// which bit of which codeword it carries.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/geometry/Geometry.h"

// One row of the ECC 200 size table.
struct DataMatrixSizeInfo {
    int32_t rows;
    int32_t columns;
    int32_t regionRows;
    int32_t regionColumns;
    int32_t regionsDown;
    int32_t regionsAcross;
    int32_t checkWords;
    int32_t blocks;

    int32_t TotalCodewords() const
    {
        return (regionRows * regionsDown * regionColumns * regionsAcross) / 8;
    }
    int32_t DataCodewords() const { return TotalCodewords() - checkWords; }
};

// The 24 square sizes, then the 6 rectangular ones, in lookup order.
inline constexpr std::array<DataMatrixSizeInfo, 30> kDataMatrixSizes = {{
    {10, 10, 8, 8, 1, 1, 5, 1},         {12, 12, 10, 10, 1, 1, 7, 1},
    {14, 14, 12, 12, 1, 1, 10, 1},      {16, 16, 14, 14, 1, 1, 12, 1},
    {18, 18, 16, 16, 1, 1, 14, 1},      {20, 20, 18, 18, 1, 1, 18, 1},
    {22, 22, 20, 20, 1, 1, 20, 1},      {24, 24, 22, 22, 1, 1, 24, 1},
    {26, 26, 24, 24, 1, 1, 28, 1},      {32, 32, 14, 14, 2, 2, 36, 1},
    {36, 36, 16, 16, 2, 2, 42, 1},      {40, 40, 18, 18, 2, 2, 48, 1},
    {44, 44, 20, 20, 2, 2, 56, 1},      {48, 48, 22, 22, 2, 2, 68, 1},
    {52, 52, 24, 24, 2, 2, 84, 2},      {64, 64, 14, 14, 4, 4, 112, 2},
    {72, 72, 16, 16, 4, 4, 144, 4},     {80, 80, 18, 18, 4, 4, 192, 4},
    {88, 88, 20, 20, 4, 4, 224, 4},     {96, 96, 22, 22, 4, 4, 272, 4},
    {104, 104, 24, 24, 4, 4, 336, 6},   {120, 120, 18, 18, 6, 6, 408, 6},
    {132, 132, 20, 20, 6, 6, 496, 8},   {144, 144, 22, 22, 6, 6, 620, 10},
    {8, 18, 6, 16, 1, 1, 7, 1},         {8, 32, 6, 14, 1, 2, 11, 1},
    {12, 26, 10, 24, 1, 1, 14, 1},      {12, 36, 10, 16, 1, 2, 18, 1},
    {16, 36, 14, 16, 1, 2, 24, 1},      {16, 48, 14, 22, 1, 2, 28, 1},
}};

// The table row of a size; null when ECC 200 has no such size.
const DataMatrixSizeInfo* FindDataMatrixSize(int32_t rows, int32_t columns);

// The module map of a size of the table (as DataMatrixSymbol::moduleMap), built once per
// thread and kept.
const std::vector<int32_t>& DataMatrixModuleMap(const DataMatrixSizeInfo& info);

// The modules of every codeword of a size, as indices into its module map: eight per
// codeword, most significant bit first; an index of the map's length stands for a bit that
// no module carries. Built once per thread from the module map and kept.
const std::vector<uint32_t>& DataMatrixCodewordModules(const DataMatrixSizeInfo& info);

// Codeword buffer of one sampling: (rows x columns) / 8 + 1 bytes, 2593 for 144 x 144.
inline constexpr int32_t kMaxCodewordBuffer = (144 * 144) / 8 + 1;

class DataMatrixSymbol {
public:
    DataMatrixSymbol() = default;
    // Geometry copies (for corner refinement) never own the module map.
    DataMatrixSymbol(const DataMatrixSymbol& other);
    DataMatrixSymbol& operator=(const DataMatrixSymbol& other);

    // 1 when (rows, columns) is an ECC 200 size and its map was built (size and moduleMap
    // set, the old map released), else 0 (also when the map cannot be allocated).
    int BuildModuleMap(int32_t mapRows, int32_t mapColumns);
    void ReleaseModuleMap() { moduleMap.reset(); }

    int32_t columns = 0;
    int32_t rows = 0;
    double rowPitch = 0.0;    // pixels per module along corner 3 -> corner 0
    double columnPitch = 0.0; // pixels per module along corner 3 -> corner 2
    tagPOINT corners[4] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
    const DataMatrixSizeInfo* size = nullptr;
    // (rows - 2) x (columns - 2) entries, row-major: 0 or codeword index x 256 + bit mask.
    std::unique_ptr<int32_t[]> moduleMap;
};
