// The accepted finder-pattern locators of one image and the candidates rejected on the
// current and previous rows, with the step that turns a finder row candidate into a locator.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "core/geometry/Geometry.h"
#include "core/image/Bitmap.h"
#include "core/result/RecognizerOptions.h"
#include "qr/ContourTrace.h"
#include "qr/QRFinderRuns.h"
#include "qr/QRPositionLocator.h"

class QRPositionLocators {
public:
    QRPositionLocators() = default;
    virtual ~QRPositionLocators() = default;

    // Traces the pattern around the candidate's row and appends a locator when its outline
    // has four corners of a plausible square confirmed by two crossings; true when appended.
    bool AddCandidate(const tagQRCandidateRun& candidate, Bitmap* bitmap, RecognizerOptions* options);

    // The candidate's row lies inside an accepted locator's box and its x extent overlaps it.
    bool CoversCandidate(const tagQRCandidateRun& candidate) const;
    // A nearly identical candidate failed on this or the previous row; records this one too.
    bool RepeatsRejected(const tagQRCandidateRun& candidate);

    // Four corners of the traced outline in outline (clockwise) order, or false.
    static bool FindCorners(const ContourTrace& trace, tagPOINT out[4]);
    // The same, with the turning measure and the corner list kept in the caller's vectors,
    // so that the many outlines of one image reuse them.
    static bool FindCorners(const ContourTrace& trace, tagPOINT out[4], std::vector<int>* turning,
                            std::vector<int>* corners);

    // Rows of the bitmap that the traces share instead of scanning their bands; null for
    // none. It must describe the bitmap that AddCandidate is given.
    void UseRowRuns(RowRunCache* rows) { rowRuns_ = rows; }

    std::vector<QRPositionLocator> accepted;  // in order of acceptance
    std::deque<tagQRCandidateRun> rejected;   // in row order

private:
    // A trace reused by every candidate of the image; it holds nothing between candidates,
    // so a copy of the locators starts with a fresh one.
    struct TraceScratch {
        ContourTrace trace;
        std::vector<int> turning;
        std::vector<int> corners;
        TraceScratch() = default;
        TraceScratch(const TraceScratch&) {}
        TraceScratch& operator=(const TraceScratch&) { return *this; }
    };
    TraceScratch scratch_;
    RowRunCache* rowRuns_ = nullptr;
};

// Crosses a traced pattern from beyond the middle of side pq to beyond the middle of side rs
// and takes the first 1:1:3:1:1 group of the colour the options allow; retries shifted by
// (dx, dy) and by (-dx, -dy). True with the group in out.
bool CrossCheckFinderRuns(Bitmap* bitmap, const RecognizerOptions* options, tagPOINT p, tagPOINT q,
                          tagPOINT r, tagPOINT s, tagQRCandidateRun* out, int dx, int dy);

// The corner search's turning measure of every point of a closed outline of more than 2 w
// points: t[i] = -((P[i - w] - P[i]) . (P[i + w] - P[i])), indices taken cyclically.
void OutlineTurning(const std::vector<tagPOINT>& outline, int w, std::vector<int>* turning);

// Opposite sides of a traced pattern (Chebyshev lengths) agree within a fifth of the shorter
// one, or within 5 pixels when the shorter is below 30.
bool OppositeSidesAgree(int len1, int len2);

// The point 4 steps beyond the midpoint of ab, in the direction from c to a.
tagPOINT PointBeyondEdgeMidpoint(tagPOINT a, tagPOINT b, tagPOINT c);
