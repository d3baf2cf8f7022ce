// GS1 DataBar result record and the table of symbology names.
#include "databar/BarCode.h"

namespace veltro {

// Gathers the evidence for one candidate symbol: the constructor records the first reading,
// AddReading counts further ones, and Score ranks the result by its mode. The final text is
// separate from the readings and stays empty until SetText. BuildOutline needs both edges with
// their segments and must run before BarReader::FilterResults, which drops results without an
// outline. The symbology index selects a name by position, so the table's order is fixed: entry 18
// must stay "GS1 DataBar".
const std::string SymbologyNames[kSymbologyNameCount] = {
    "CODABAR",     "CODE11", "CODE128", "CODE39", "CODE93",      "DATAMATRIX",          "EAN13",
    "EAN8",        "I2OF5",  "PATCH",   "PDF417", "PLUS2",       "PLUS5",               "TELEPEN",
    "UPCA",        "UPCE",   "CODE32",  "QR",     "GS1 DataBar", "GS1 DataBar Limited", "PLANET",
    "POSTNET",     "RM4SCC", "ITF14",   "MICROQR", "AUSTRALIAPOST", "INTELLIGENTMAIL", "GS1-128",
    "GS1 DataBar Expanded", "MICROPDF",
};

// The caller must keep both edges alive while this object uses them. The angle is taken from the
// left edge once, and is 0 without one.
BarCode::BarCode(const std::string& reading, int v1, int v2, Edge* left, Edge* right, int index, int /*unused*/,
                 double score, int mode)
    : symbologyIndex(index),
      readings{{reading, 1}},
      textLength(static_cast<int>(reading.size())),
      scoreMode(mode),
      value1(v1),
      value2(v2),
      leftEdge(left),
      rightEdge(right),
      edgeAngle(left != nullptr ? left->GetAngle() : 0),
      scoreValue(score) {}

BarCode::BarCode(const BarCode& other)
    : text(other.text),
      symbologyIndex(other.symbologyIndex),
      readings(other.readings),
      textLength(other.textLength),
      linkageMarker(other.linkageMarker),
      scoreMode(other.scoreMode),
      value1(other.value1),
      value2(other.value2),
      leftEdge(nullptr),
      rightEdge(nullptr),
      readCount(other.readCount),
      edgeAngle(other.edgeAngle),
      confidence(other.confidence),
      scoreValue(other.scoreValue),
      ownsEdges(1) {
    // Each edge copy is held until the whole copy is built, so a failed allocation leaks nothing.
    std::unique_ptr<Edge> left(other.leftEdge ? new Edge(*other.leftEdge) : nullptr);
    std::unique_ptr<Edge> right(other.rightEdge ? new Edge(*other.rightEdge) : nullptr);
    if (other.rectangle) rectangle = std::make_unique<Rectangle>(*other.rectangle);
    if (other.outline) outline = std::make_unique<PolygonDouble>(*other.outline);
    // Copies the rest of the chain by recursion, one nested call per linked result.
    if (other.next) next = std::make_unique<BarCode>(*other.next);
    // Nothing from here on can throw, so both edges pass to the raw pointers together and the
    // destructor frees them.
    leftEdge = left.release();
    rightEdge = right.release();
}

BarCode::~BarCode() {
    // Borrowed edges are left to their owner; only a copy deletes its own.
    if (ownsEdges) {
        delete leftEdge;
        delete rightEdge;
    }
}

std::string BarCode::GetSymbologyName() const {
    if (symbologyIndex < 0 || symbologyIndex >= kSymbologyNameCount) return std::string();
    return SymbologyNames[symbologyIndex];
}

void BarCode::AddReading(const std::string& reading) {
    // Keeps the total in step with the counts per text; textLength stays that of the first
    // reading.
    ++readCount;
    ++readings[reading];
}

bool BarCode::MatchesText(const std::string& t) const {
    if (static_cast<int>(t.size()) != textLength) return false;
    for (const auto& entry : readings) {
        if (entry.first != t) return true;
    }
    int read = 0;
    for (const char ch : t) {
        // Where char is signed, the mark 255 reads as -1, so without the cast it would never
        // match.
        if (static_cast<unsigned char>(ch) != kUnreadCharacter) ++read;
    }
    // The half is rounded down: 13 characters need 6 that were read.
    return read >= textLength / 2;
}

int BarCode::Score() const {
    switch (scoreMode) {
        case 1: {
            // The value is truncated before subtraction and the score never drops below 1: 3.7
            // gives 7, 12.0 gives 1.
            const int s = 10 - static_cast<int>(scoreValue);
            return s < 1 ? 1 : s;
        }
        case 2: return readCount;
        case 3: return 2;
        case 4: return 2 * readCount;
        default: return 0;
    }
}

void BarCode::BuildOutline() {
    if (leftEdge == nullptr || rightEdge == nullptr) return;
    const Segment* a = leftEdge->GetSegment();
    const Segment* b = rightEdge->GetSegment();
    if (a == nullptr || b == nullptr) return;
    rectangle = std::make_unique<Rectangle>(a->GetBoundingRectangle().Union(b->GetBoundingRectangle()));
    // The corners go round the shape: left start, right start, right end, left end. Edges from
    // (10,0) to (10,50) and (90,0) to (90,50) give (10,0), (90,0), (90,50), (10,50).
    const int32_t xs[4] = {static_cast<int32_t>(a->GetX1()), static_cast<int32_t>(b->GetX1()),
                           static_cast<int32_t>(b->GetX2()), static_cast<int32_t>(a->GetX2())};
    const int32_t ys[4] = {static_cast<int32_t>(a->GetY1()), static_cast<int32_t>(b->GetY1()),
                           static_cast<int32_t>(b->GetY2()), static_cast<int32_t>(a->GetY2())};
    outline = std::make_unique<PolygonDouble>(xs, ys, 4);
}

}  // namespace veltro
