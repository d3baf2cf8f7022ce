// Steps of the finder search that run on their own: the column groups built from row
// differences, the thinning of oversized candidate lists and the crossing test.
#pragma once

#include <cstdint>
#include <vector>

#include "core/image/Bitmap.h"
#include "qr/QRFinderRuns.h"

// Appends the finder groups of every column left .. right over rows top .. bottom (inclusive,
// inside the bitmap), columns in order, groups in increasing row within a column.
void CollectFinderColumnGroups(const Bitmap* bitmap, int left, int top, int right, int bottom, int32_t filter,
                               std::vector<tagQRCandidateRun>* out);

// While either list holds more than maxCandidates entries, removes from both every candidate
// of the most frequent module value (the smaller value on a tie), keeping the order of the rest.
void ThinFinderCandidates(std::vector<tagQRCandidateRun>* rows, std::vector<tagQRCandidateRun>* columns,
                          size_t maxCandidates = 9999);

// A row group and a column group of the same colour that pass through each other's centre
// runs with totals and centre runs within 80 % of each other.
bool FinderGroupsCross(const tagQRCandidateRun& row, const tagQRCandidateRun& column);

// Per row candidate, 1 when a column candidate sharing one of its tenths of the search
// rectangle left .. right x top .. bottom crosses it (FinderGroupsCross), else 0.
std::vector<uint8_t> ConfirmCrossedRowGroups(const std::vector<tagQRCandidateRun>& rows,
                                             const std::vector<tagQRCandidateRun>& columns, int left, int top,
                                             int right, int bottom);
