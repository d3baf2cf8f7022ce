// Helpers shared by the result and engine tests: results with given geometry, and a result type that
// counts live instances so tests can see that every result is deleted exactly once.
#pragma once

#include <cstdint>
#include <memory>

#include "core/result/BarcodeResult.h"

namespace enginetest {

// Counts constructions minus destructions.
class CountedResult : public BarcodeResult {
public:
    CountedResult() { ++live; }
    ~CountedResult() override { --live; }
    inline static int live = 0;
};

// A result whose corners are the rectangle (left, top) .. (right, bottom), clockwise.
inline void SetRectCorners(BarcodeResult& r, int32_t left, int32_t top, int32_t right,
                           int32_t bottom) {
    r.SetCorners(tagPOINT{left, top}, tagPOINT{right, top}, tagPOINT{right, bottom},
                 tagPOINT{left, bottom});
}

inline BarcodeResult* NewResult(int32_t type, int32_t confidence, int32_t left = 0, int32_t top = 0,
                                int32_t right = 10, int32_t bottom = 10) {
    BarcodeResult* r = new CountedResult();
    r->SetType(type);
    r->SetConfidence(confidence);
    SetRectCorners(*r, left, top, right, bottom);
    return r;
}

}  // namespace enginetest
