// BarcodeResultList: the owning list of results, with the ranking and de-duplication the
// engine and the readers run on it.
#include <functional>

#include "core/result/BarcodeResult.h"

BarcodeResultList::~BarcodeResultList() { Clear(); }

void BarcodeResultList::push_back(BarcodeResult* result) {
    if (result != nullptr) {
        Base::push_back(result);
    }
}

void BarcodeResultList::push_front(BarcodeResult* result) {
    if (result != nullptr) {
        Base::push_front(result);
    }
}

BarcodeResultList::iterator BarcodeResultList::insert(const_iterator position,
                                                      BarcodeResult* result) {
    if (result == nullptr) {
        // Nothing inserted: the iterator at position, as for an empty range.
        return Base::erase(position, position);
    }
    return Base::insert(position, result);
}

void BarcodeResultList::Clear() {
    // A result may be held by more than one node; it is deleted once. Sorting relinks
    // nodes without allocating, so clearing cannot fail (it also runs in the destructor).
    Base::sort(std::less<BarcodeResult*>());
    Base::unique();
    for (BarcodeResult* result : static_cast<Base&>(*this)) {
        delete result;
    }
    Base::clear();
}

int32_t BarcodeResultList::CountRecognized() const {
    int32_t count = 0;
    for (const BarcodeResult* result : static_cast<const Base&>(*this)) {
        if (result->IsRecognized()) {
            ++count;
        }
    }
    return count;
}

void BarcodeResultList::RankResults() {
    // Selection of the best remaining result; the first of equals wins, so the order of
    // equal results is kept.
    Base ranked;
    while (!Base::empty()) {
        BarcodeResult* best = Base::front();
        for (auto it = std::next(Base::begin()); it != Base::end(); ++it) {
            if (best->RanksBelow(*it)) {
                best = *it;
            }
        }
        Base::remove(best);
        ranked.push_back(best);
    }
    Base::swap(ranked);
}

void BarcodeResultList::SortUnique() {
    Base::sort(std::greater<BarcodeResult*>());
    Base::unique();
}

void BarcodeResultList::FreeNodes() { Base::clear(); }

bool BarcodeResultList::ContainsPoint(const tagPOINT& p) const {
    for (BarcodeResult* result : static_cast<const Base&>(*this)) {
        if (result->ContainsPoint(p)) {
            return true;
        }
    }
    return false;
}
