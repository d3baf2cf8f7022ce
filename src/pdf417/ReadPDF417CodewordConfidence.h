// Per-position read confidences of one PDF417 symbol, from which the error correction picks
// its extra erasures (least sure first).
#pragma once

#include <cstdint>

struct CodewordConfidenceItem {
    int position;    // index in the codeword array
    int confidence;  // 0..100; 100 = certain, or already an erasure
    int word;        // codeword word; value bits 0x3ff = no codeword
};

// Orders two items by ascending confidence.
int CompareCodewordConfidence(const void* first, const void* second);

class ReadPDF417CodewordConfidence {
public:
    // Every item starts as {its position, 100, no codeword}. A failed allocation leaves the
    // table without items (IsValid false).
    explicit ReadPDF417CodewordConfidence(int count);
    virtual ~ReadPDF417CodewordConfidence();
    ReadPDF417CodewordConfidence(const ReadPDF417CodewordConfidence&) = delete;
    ReadPDF417CodewordConfidence& operator=(const ReadPDF417CodewordConfidence&) = delete;

    bool IsValid() const { return items != nullptr || count == 0; }
    // Ignored outside [0, count).
    void SetItem(int position, int confidence, int word);
    // Null outside [0, count).
    CodewordConfidenceItem* Item(int index);
    void SortByConfidence();

    int count;
    CodewordConfidenceItem* items;
};
