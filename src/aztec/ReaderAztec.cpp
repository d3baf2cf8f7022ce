// Aztec reader entry: normalises the options, locates bull's-eyes, samples each candidate with
// a fixed sequence of retries and reports one result per symbol.
#include "aztec/ReaderAztec.h"

#include <cstdlib>
#include <memory>
#include <new>

#include "aztec/AztecCandidate.h"
#include "aztec/AztecMatrix.h"
#include "aztec/AztecRegions.h"
#include "core/util/StatusCodes.h"
#include "core/util/TextString.h"

namespace {

// Type code given to a read symbol, and to an unread one when keepUnrecognized asks for it.
constexpr int32_t kAztecType = 0x20000000;

// Kind 1 is compact, 2 full range and 3 a rune. Null stands both for an unknown kind and for a
// failed allocation; DecodeCandidates skips the candidate in either case and adds no result for
// it.
std::unique_ptr<AztecMatrix> MatrixFor(int kind)
{
    switch (kind) {
    case 1: return std::unique_ptr<AztecMatrix>(new (std::nothrow) AztecMatrixCompact());
    case 2: return std::unique_ptr<AztecMatrix>(new (std::nothrow) AztecMatrixFull());
    case 3: return std::unique_ptr<AztecMatrix>(new (std::nothrow) AztecMatrixRune());
    default: return nullptr;
    }
}

// The retries of one candidate; true when it was read.
bool SampleCandidate(const RecognizerOptions* options, const Bitmap* bitmap, AztecCandidate* cand,
                     AztecMatrix* matrix)
{
    const bool rune = matrix->GetKind() == 3;
    // In the first pass a rune also needs a confidence of at least 30; the other kinds pass on a
    // nonzero result alone.
    auto read = [&](int ok) { return ok != 0 && (!rune || matrix->GetConfidence() >= 30); };
    const double x = cand->subX, y = cand->subY;
    // The step follows the module size: 4 gives 1.0, while 3 and exactly 3.5 give 0.5. The
    // unshifted centre is tried first, then the four diagonal neighbours.
    const double s = cand->moduleSize > 3.5 ? 1.0 : 0.5;
    const double shifts[5][2] = {{0, 0}, {-s, -s}, {s, -s}, {-s, s}, {s, s}};
    int last = 0;
    for (const auto& shift : shifts) {
        cand->subX = x + shift[0];
        cand->subY = y + shift[1];
        last = matrix->SampleBilinear(options, bitmap, cand);
        if (read(last))
            return true;
    }
    // `last` holds only the outcome of the fifth shift, so realignment is tried just when that one
    // returned 0. A rune that returned nonzero with confidence 20 goes straight on to the next
    // pass.
    if (last == 0 && read(matrix->SampleRealigned(options, bitmap, cand)))
        return true;

    // The shifts left the centre displaced, so it is put back before the corners are derived and
    // the module sizes estimated anew.
    cand->subX = x;
    cand->subY = y;
    matrix->CornersFromAxes(cand);
    matrix->ReestimateModuleSizes(options, bitmap, cand);
    int result = matrix->SampleBilinear(options, bitmap, cand);
    if (!result)
        result = matrix->SampleRealigned(options, bitmap, cand);
    if (result)
        return true;

    // Last pass, reached when the re-estimated sizes brought no read: centre and module sizes go
    // back first, so that the corners are not rebuilt on the second pass's values.
    cand->subX = x;
    cand->subY = y;
    cand->RestoreModuleSizes();
    matrix->CornersFromAxes(cand);
    result = matrix->SampleBilinear(options, bitmap, cand);
    if (!result)
        result = matrix->SampleRealigned(options, bitmap, cand);
    return result != 0;
}

// Averages the four corners, the integer division dropping the fraction: x values 10, 50, 51 and
// 11 sum to 122 and give 30. Each corner is dereferenced, so all four must be set.
void Centre(const BarcodeResult* r, int* x, int* y)
{
    const tagPOINT* c[4] = {r->GetCorner1(), r->GetCorner2(), r->GetCorner3(), r->GetCorner4()};
    *x = (c[0]->x + c[1]->x + c[2]->x + c[3]->x) / 4;
    *y = (c[0]->y + c[1]->y + c[2]->y + c[3]->y) / 4;
}

} // namespace

// The header only forward-declares AztecCandidateList, so constructor and destructor have to be
// defined here, where the type is complete.
ReaderAztec::ReaderAztec() : candidates(std::make_unique<AztecCandidateList>()) {}

ReaderAztec::~ReaderAztec()
{
    if (candidates)
        candidates->Clear();
}

int32_t ReaderAztec::Read(const RecognizerOptions* request, const Bitmap* bitmap, BarcodeResultList* engineList)
{
    // The dispatch hands over checked arguments; a missing one simply finds nothing.
    if (!request || !bitmap || !engineList || !bitmap->rows || bitmap->width <= 0 || bitmap->height <= 0)
        return StatusOk;
    // Adjustments go into the member copy: the caller's request keeps its values, and Options()
    // returns the adjusted ones.
    options = *request;
    if (options.polarity == 0)
        options.polarity = 1;
    IntRect& r = options.region;
    // Four zeros mean the whole image. Edges are inclusive, so a 640 x 480 bitmap gives right 639
    // and bottom 479.
    if (r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0) {
        r = IntRect{0, 0, bitmap->width - 1, bitmap->height - 1};
    } else {
        // Each edge is clamped by itself: at width 100, left -5 becomes 0 and right 250 becomes
        // 99. Edges given in reverse order are not swapped.
        auto clamp = [](int32_t v, int32_t limit) { return v < 0 ? 0 : (v > limit ? limit : v); };
        r.left = clamp(r.left, bitmap->width - 1);
        r.right = clamp(r.right, bitmap->width - 1);
        r.top = clamp(r.top, bitmap->height - 1);
        r.bottom = clamp(r.bottom, bitmap->height - 1);
    }
    return DecodeCandidates(&options, bitmap, engineList);
}

int32_t ReaderAztec::DecodeCandidates(const RecognizerOptions* opts, const Bitmap* bitmap,
                                      BarcodeResultList* engineList)
{
    candidates->Locate(opts, bitmap);
    BarcodeResultList local;
    for (const auto& cand : candidates->candidates) {
        std::unique_ptr<AztecMatrix> matrix = MatrixFor(cand->kind);
        if (!matrix)
            continue;
        const bool read = SampleCandidate(opts, bitmap, cand.get(), matrix.get());
        auto result = std::make_unique<BarcodeResult>();
        if (read || opts->keepUnrecognized) {
            result->SetName(TextString("Aztec"));
            result->SetType(kAztecType);
        } else {
            result->SetName(TextString(""));
            result->SetType(0);
        }
        // Set even after a failed read, because the duplicate test below takes the centre of every
        // result from its corners.
        result->SetCorners(matrix->GetCorner(0), matrix->GetCorner(1), matrix->GetCorner(2), matrix->GetCorner(3));
        result->SetAngle(matrix->ComputeAngle());
        result->SetCheckCharacterCount(0);
        // Only a symbol whose codewords passed the Reed-Solomon check is verified.
        result->SetChecksumVerified(read ? 1 : 0);
        if (read) {
            // A confidence of 29 or less is not copied; the result then keeps the value it was
            // constructed with.
            if (matrix->GetConfidence() > 29)
                result->SetConfidence(matrix->GetConfidence());
            result->SetData(matrix->GetData(), matrix->GetDataLength());
            result->SetModeTransitions(matrix->GetModeTransitions());
        } else {
            result->SetConfidence(30);
            result->SetData(nullptr, 0);
        }
        local.push_back(result.release());
    }
    local.RankResults();
    // Each pointer popped here belongs to this loop until it is either deleted or handed to
    // engineList. Accepted results join the list at once, so later ones are compared with them too
    // and the earlier in rank order wins.
    while (!local.empty()) {
        BarcodeResult* r = local.front();
        local.pop_front();
        int x, y;
        Centre(r, &x, &y);
        bool duplicate = false;
        for (const BarcodeResult* other : *engineList) {
            // A located but unread symbol (of any reader) never hides a read one.
            if (r->IsRecognized() && !other->IsRecognized())
                continue;
            int ox, oy;
            Centre(other, &ox, &oy);
            // Both axes must be within 19 pixels: centres (100, 100) and (119, 85) are duplicates,
            // (100, 100) and (120, 100) are not.
            if (std::abs(ox - x) <= 19 && std::abs(oy - y) <= 19) {
                duplicate = true;
                break;
            }
        }
        if (duplicate)
            delete r;
        else
            engineList->push_back(r);
    }
    return StatusOk;
}
