// Confidence table of the codewords of one PDF417 symbol.
#include "pdf417/ReadPDF417CodewordConfidence.h"

#include <algorithm>
#include <cstdlib>

#include "pdf417/PDF417Codewords.h"

// Keeps one entry per codeword in a malloc'ed array, filled by position through SetItem and then
// sorted, so that Item(0) onwards gives the least sure reads first.
int CompareCodewordConfidence(const void* first, const void* second)
{
    // The difference cannot overflow for confidences in 0..100: 40 against 100 gives -60, so 40
    // sorts first.
    return static_cast<const CodewordConfidenceItem*>(first)->confidence -
           static_cast<const CodewordConfidenceItem*>(second)->confidence;
}

ReadPDF417CodewordConfidence::ReadPDF417CodewordConfidence(int count) : count(0), items(nullptr)
{
    if (count <= 0)
        return;
    items = static_cast<CodewordConfidenceItem*>(std::malloc(sizeof(CodewordConfidenceItem) * size_t(count)));
    if (!items)
        return;
    // Set only once the array exists: after a failed allocation the member stays 0, so SetItem and
    // Item refuse every index.
    this->count = count;
    for (int i = 0; i < count; ++i)
        items[i] = {i, 100, PDF417WordNone};
}

ReadPDF417CodewordConfidence::~ReadPDF417CodewordConfidence()
{
    std::free(items);
    items = nullptr;
    count = 0;
}

// Call before SortByConfidence: position is used as the array index, and after sorting that slot
// may hold another codeword's entry.
void ReadPDF417CodewordConfidence::SetItem(int position, int confidence, int word)
{
    if (position < 0 || position >= count)
        return;
    items[position] = {position, confidence, word};
}

CodewordConfidenceItem* ReadPDF417CodewordConfidence::Item(int index)
{
    if (index < 0 || index >= count)
        return nullptr;
    return &items[index];
}

void ReadPDF417CodewordConfidence::SortByConfidence()
{
    // Stable, so equal confidences keep their position order and runs repeat exactly.
    if (items)
        std::stable_sort(items, items + count, [](const CodewordConfidenceItem& a, const CodewordConfidenceItem& b) {
            return CompareCodewordConfidence(&a, &b) < 0;
        });
}
