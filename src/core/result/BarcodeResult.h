// One located or decoded symbol (BarcodeResult), the data segments of a decoded symbol
// (ModeTransition) and the owning list the readers collect results in (BarcodeResultList).
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "core/geometry/Geometry.h"
#include "core/image/IntRect.h"
#include "core/util/TextString.h"

// Start of one data segment: offset in the decoded data and the segment's mode code
// (0 numeric, 1 alphanumeric, 2 byte, 3 Kanji, 4 ECI, 5 FNC1 first, 6 FNC1 second,
// 7 structured append). An ECI record carries its assignment number in value: the data
// from position on is in that ECI's character set, until the next ECI record. Readers other
// than QR record only their ECI designators.
struct ModeTransition {
    int32_t position = 0;
    int32_t mode = 0;
    int32_t value = 0;
};

// Corners run clockwise on the image (y down); corner 1 -> corner 2 is the reading
// direction, so (corner 1, corner 4) is the start end and (corner 2, corner 3) the far end.
// The data is either absent (null, length 0) or length bytes followed by one 0 byte.
class BarcodeResult {
public:
    BarcodeResult();
    BarcodeResult(const BarcodeResult& other);
    // Copies everything but the mode transitions, which stay the target's own.
    BarcodeResult& operator=(const BarcodeResult& other);
    virtual ~BarcodeResult();

    tagPOINT* GetCorner1() { return &corner1; }
    tagPOINT* GetCorner2() { return &corner2; }
    tagPOINT* GetCorner3() { return &corner3; }
    tagPOINT* GetCorner4() { return &corner4; }
    const tagPOINT* GetCorner1() const { return &corner1; }
    const tagPOINT* GetCorner2() const { return &corner2; }
    const tagPOINT* GetCorner3() const { return &corner3; }
    const tagPOINT* GetCorner4() const { return &corner4; }
    void SetCorner1(const tagPOINT& p);
    void SetCorner2(const tagPOINT& p);
    void SetCorner3(const tagPOINT& p);
    void SetCorner4(const tagPOINT& p);
    void SetCorner1XY(int32_t x, int32_t y);
    void SetCorner2XY(int32_t x, int32_t y);
    void SetCorner3XY(int32_t x, int32_t y);
    void SetCorner4XY(int32_t x, int32_t y);
    void SetCorners(const tagPOINT& p1, const tagPOINT& p2, const tagPOINT& p3, const tagPOINT& p4);
    int32_t GetCorners(tagPOINT* p1, tagPOINT* p2, tagPOINT* p3, tagPOINT* p4) const;

    int32_t GetConfidence() const { return confidence; }
    void SetConfidence(int32_t value) { confidence = value; }

    // Computed from corners 1 and 2 on first use and cached; 0..360 degrees.
    int32_t GetAngle();
    void SetAngle(int32_t degrees);
    // Back to "not computed": the next GetAngle computes it from corners 1 and 2.
    void ClearAngle() { angle = -1; }

    TextString GetName() const { return name; }
    void SetName(const TextString& value) { name = value; }

    int32_t GetType() const { return type; }
    void SetType(int32_t value) { type = value; }
    // Maps a 1D or postal codec's symbology code to the public SymbologyMask bit.
    void SetTypeFromSymbology(int32_t codecCode);
    static int32_t PublicTypeFromSymbology(int32_t codecCode);

    uint8_t GetChecksumVerified() const { return checksumVerified; }
    void SetChecksumVerified(int32_t value) { checksumVerified = static_cast<uint8_t>(value); }
    int32_t GetCheckCharacterCount() const { return checkCharacterCount; }
    void SetCheckCharacterCount(int32_t value) { checkCharacterCount = value; }

    const uint8_t* GetData() const { return data.get(); }
    int32_t GetDataLength() const { return dataLength; }
    // Keeps a private copy of length bytes plus a 0 byte; no data for length <= 0 or null.
    void SetData(const void* source, int32_t length);

    bool IsRecognized() const { return type != 0; }

    void UpdateBounds();
    const IntRect& GetBounds();
    int32_t GetBoundsXYWH(int32_t* x, int32_t* y, int32_t* width, int32_t* height);
    // Inside or on an edge of the quadrilateral corner 1 .. corner 4.
    bool ContainsPoint(const tagPOINT& p);

    // Joins the other half of the same symbol into this result, which becomes
    // located but unrecognised.
    int32_t MergeWith(const BarcodeResult* other);
    // True when this result must come after the other one in the ranked list.
    bool RanksBelow(BarcodeResult* other);

    std::vector<ModeTransition> GetModeTransitions() const { return modeTransitions; }
    void SetModeTransitions(const std::vector<ModeTransition>& value) { modeTransitions = value; }

private:
    void MakeBoundsStale();
    void CopyScalarsFrom(const BarcodeResult& other);

    tagPOINT corner1{0, 0};
    tagPOINT corner2{0, 0};
    tagPOINT corner3{0, 0};
    tagPOINT corner4{0, 0};
    IntRect bounds{0, 0, 0, 0};
    int32_t confidence = 0;
    int32_t angle = -1;
    TextString name;
    int32_t type = 0;
    uint8_t checksumVerified = 0;
    int32_t checkCharacterCount = 0;
    std::unique_ptr<uint8_t[]> data;
    int32_t dataLength = 0;
    std::vector<ModeTransition> modeTransitions;
};

// A list of result pointers that owns every result it holds. Readers append at the end,
// remove the nodes that hold a result, and hand their own list over with splice, so
// ownership travels with the node. A null pointer is never stored: appending or
// inserting null does nothing, so every walk of the list may dereference its entries.
class BarcodeResultList : private std::list<BarcodeResult*> {
    using Base = std::list<BarcodeResult*>;

public:
    using Base::const_iterator;
    using Base::const_reverse_iterator;
    using Base::iterator;
    using Base::reverse_iterator;
    using Base::size_type;
    using Base::value_type;

    BarcodeResultList() = default;
    BarcodeResultList(const BarcodeResultList&) = delete;
    BarcodeResultList& operator=(const BarcodeResultList&) = delete;
    virtual ~BarcodeResultList();

    using Base::back;
    using Base::begin;
    using Base::cbegin;
    using Base::cend;
    using Base::crbegin;
    using Base::crend;
    using Base::empty;
    using Base::end;
    using Base::erase;
    using Base::front;
    using Base::pop_back;
    using Base::pop_front;
    using Base::rbegin;
    using Base::remove;
    using Base::remove_if;
    using Base::rend;
    using Base::size;

    void push_back(BarcodeResult* result);
    void push_front(BarcodeResult* result);
    iterator insert(const_iterator position, BarcodeResult* result);
    // Moves every node of other, in order, before position; other is left empty.
    void splice(const_iterator position, BarcodeResultList& other) {
        Base::splice(position, other);
    }
    void splice(const_iterator position, BarcodeResultList& other, const_iterator node) {
        Base::splice(position, other, node);
    }

    // Deletes every result (each distinct result once) and empties the list.
    void Clear();
    int32_t CountRecognized() const;
    // Reorders best first (BarcodeResult::RanksBelow); equal results keep their order and
    // a result held twice is kept once.
    void RankResults();
    // Sorts by pointer value, largest first, and drops repeated pointers; deletes nothing.
    void SortUnique();
    // Empties the list without deleting the results.
    void FreeNodes();
    bool ContainsPoint(const tagPOINT& p) const;
};
