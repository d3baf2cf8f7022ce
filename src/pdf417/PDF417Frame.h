// The frame of one located PDF417 symbol (size, module width, corners and directions), the
// projective mapping from codeword-grid coordinates to image points, and the outer corners.
#pragma once

#include <cstdint>

#include "core/geometry/Geometry.h"

constexpr int PDF417MaxRows = 90;

struct PDF417SymbolFrame {
    int32_t columns;     // data columns, row indicators not counted
    int32_t rows;
    int32_t ecLevel;     // 0..8
    double rowHeight;    // pixels along the columns
    double moduleWidth;  // pixels along the rows
    tagPOINT corner1;    // top-left: outer edge of the start pattern, first-row side
    tagPOINT corner2;    // top-right
    tagPOINT corner3;    // bottom-right
    tagPOINT corner4;    // bottom-left
    tagPOINT outer1;
    tagPOINT outer2;
    tagPOINT outer3;
    tagPOINT outer4;
    Direction rowDirection;     // start-pattern side towards the stop-pattern side
    Direction columnDirection;  // first row towards the last
    uint8_t truncated;          // no right row indicator, one-module stop bar

    // Overwrites every field.
    static void Set(PDF417SymbolFrame* frame, int columns, int rows, int ecLevel, double rowHeight,
                    double moduleWidth, const tagPOINT& corner1, const tagPOINT& corner2,
                    const tagPOINT& corner3, const tagPOINT& corner4, const tagPOINT& outer1,
                    const tagPOINT& outer2, const tagPOINT& outer3, const tagPOINT& outer4,
                    const Direction& rowDirection, const Direction& columnDirection,
                    uint8_t truncated);
};

struct PDF417FrameRecord {
    PDF417SymbolFrame frame;
    int32_t rowOrder[PDF417MaxRows];  // logical row of the i-th row from corner 1
    uint8_t rowsAscending;
};

// rowOrder[i] = i (ascending) or rows - 1 - i, for i < min(rows, 90).
void PDF417SetRowOrder(PDF417FrameRecord* record, int rows, bool ascending);

// The eight terms of x(u, v) = (X0 + Xu u + Xv v) / (1 + Du u + Dv v) and the same for y, u in
// codeword columns from the left edge, v in rows from the middle of the first row.
struct PDF417Mapping {
    double X0, Xu, Xv, Y0, Yu, Yv, Du, Dv;
};

// Returns false (terms untouched) when the corners are degenerate, so that the mapping would be
// infinite or undefined.
bool ComputeSymbolMapping(const PDF417SymbolFrame* frame, double* X0, double* Xu, double* Xv,
                          double* Y0, double* Yu, double* Yv, double* Du, double* Dv);
inline bool ComputeSymbolMapping(const PDF417SymbolFrame* frame, PDF417Mapping* m)
{
    return ComputeSymbolMapping(frame, &m->X0, &m->Xu, &m->Xv, &m->Y0, &m->Yu, &m->Yv, &m->Du,
                                &m->Dv);
}

// Half away from zero, saturated to the int range (a mapped coordinate may be far outside).
int PDF417RoundCoordinate(double t);
// The mapped point of (u, v), each coordinate rounded half away from zero.
tagPOINT PDF417MapPoint(const PDF417Mapping& m, double u, double v);
