// Hand-off of bartype strings to the codecs: corners and reading order for Decoder1D, the
// retries over other combinations of the width-class thresholds, and patch codes, which the
// trace core reads itself when they are the only symbology asked for.
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "core/result/SymbologyMask.h"
#include "oned/codecs/Decoder1D.h"
#include "oned/trace/Reader1D.h"
#include "oned/trace/TraceRecords.h"

namespace {

// Symbologies whose elements are narrow or wide: the 2 of 5 family, BCD Matrix, Code 32,
// Code 39, Codabar and Code 39 Extended.
constexpr int32_t kTwoWidthGroup = 0x8003ff;
// Symbologies of elements of 1 to 4 modules: Code 93, Code 128, EAN/UPC, the add-ons,
// EAN-128 and Code 93 Extended.
constexpr int32_t kMultiWidthGroup = 0x107fc00;

// Industrial, Interleaved, IATA, Datalogic, Inverted 2 of 5, BCD Matrix, Matrix 2 of 5.
constexpr int32_t kTwoOfFiveFamily = 0x7f;
// Code 128 and EAN-128.
constexpr int32_t kCode128Family = 0x800 | 0x40000;

// Symbologies whose check, where they have one, proves little: Datalogic 2 of 5, BCD
// Matrix and the 2-digit add-on.
constexpr int32_t kNoCheckWorthTheName = 0x8 | 0x20 | 0x20000;
// The 5-digit add-on; its parity pattern is its check.
constexpr int32_t kAddOn5 = 0x10000;
// EAN-13, EAN-8, UPC-A, UPC-E: an unverified read has a digit restored from the check.
constexpr int32_t kEanUpcFamily = 0x1000 | 0x2000 | 0x4000 | 0x8000;

// Codabar, which has no check character.
constexpr int32_t kCodabar = 0x200;

// Fewest characters of a weak read.
constexpr int32_t kWeakMinimumCharacters = 3;
// Fewest digits of a Datalogic 2 of 5 read, which has no check at all: four digits are 31
// elements, which the bars of other symbols give on scan after scan (a DataBar symbol reads
// as one on every line of it).
constexpr int32_t kDatalogicMinimumDigits = 5;

// Text characters of a result (its data length counts the terminating zero).
int32_t TextLength(const BarcodeResult& result)
{
    return result.GetDataLength() > 0 ? result.GetDataLength() - 1 : 0;
}

// Type and text of a read: what two scans must share to confirm each other.
std::string ReadKey(const BarcodeResult& result)
{
    std::string key = std::to_string(result.GetType()) + ':';
    if (result.GetData())
        key.append(reinterpret_cast<const char*>(result.GetData()), static_cast<size_t>(TextLength(result)));
    return key;
}

constexpr uint16_t kUnset = kThresholdUnset;

// True when a 2- or 5-digit add-on's module widths hold as measured, in either reading
// direction: start guard 1-1-2, seven modules per digit, 1-1 between digits. An add-on
// carries no check digit, only its parity pattern, so a read that needed doubtful elements
// swapped to decode is no evidence of the printed digits.
bool AddOnModulesHold(const char* widths)
{
    const std::string w = widths ? widths : "";
    const size_t digits = w.size() == 13 ? 2 : w.size() == 31 ? 5 : 0;
    if (digits == 0)
        return false;
    for (int direction = 0; direction < 2; ++direction) {
        auto at = [&](size_t i) { return (direction == 0 ? w[i] : w[w.size() - 1 - i]) - '0'; };
        bool holds = at(0) == 1 && at(1) == 1 && at(2) == 2;
        for (size_t k = 0, i = 3; holds && k < digits; ++k) {
            holds = at(i) + at(i + 1) + at(i + 2) + at(i + 3) == 7;
            i += 4;
            if (holds && k + 1 < digits) {
                holds = at(i) == 1 && at(i + 1) == 1;
                i += 2;
            }
        }
        if (holds)
            return true;
    }
    return false;
}

// The class (0 to 3) of a width under the upper bounds t of classes 0 to 2.
int ClassOfWidth(uint16_t w, const std::array<uint16_t, 3>& t)
{
    int k = 0;
    while (k < 3 && w > t[static_cast<size_t>(k)])
        ++k;
    return k;
}

// True when a two-width string keeps to the width classes of a two-width symbol. Such a
// symbol has one narrow and one wide width per side, and the histogram separates them into
// one class each; noise may split one of them at a gap, giving a class more. Narrow (or
// wide) elements that run over three or more of the classes found, or wide ones in a class
// below a narrow one, are runs of several widths that thresholds have lumped into two: no
// two-width symbol, whatever a codec makes of the digits. Strings of other digits are not
// judged here.
bool TwoWidthClassesHold(const char* pattern, const Reader1D::WidthClasses& classes)
{
    if (!pattern || !classes.widths || static_cast<int32_t>(std::strlen(pattern)) != classes.count)
        return true;
    for (int side = 0; side < 2; ++side) {
        const auto& t = side == 0 ? classes.bars : classes.spaces;
        int narrowLow = 4, narrowHigh = -1, wideLow = 4, wideHigh = -1;
        for (int32_t i = side; i < classes.count; i += 2) {
            const int k = ClassOfWidth(classes.widths[i], t);
            if (pattern[i] == '1') {
                narrowLow = std::min(narrowLow, k);
                narrowHigh = std::max(narrowHigh, k);
            } else if (pattern[i] == '2') {
                wideLow = std::min(wideLow, k);
                wideHigh = std::max(wideHigh, k);
            } else {
                return true;
            }
        }
        if (narrowHigh - narrowLow >= 2 || wideHigh - wideLow >= 2 || (wideHigh >= 0 && wideLow < narrowHigh))
            return false;
    }
    return true;
}

using Triple = std::array<uint16_t, 3>;

// Threshold triples tried for a side with `classes` classes of the found thresholds t.
std::vector<Triple> TriplesFor(int classes, const Triple& t, bool bars)
{
    switch (classes) {
    case 2:
        return {{t[0], kUnset, kUnset}, {t[0], t[0], kUnset}, {t[0], t[0], t[0]}};
    case 3:
        if (bars)
            return {{t[0], t[1], kUnset}, {t[0], t[1], t[1]}};
        return {{t[0], t[1], kUnset}, {t[0], t[1], t[1]}, {t[0], t[0], t[1]}};
    case 4:
        return {{t[0], t[1], t[2]}};
    default:
        return {};
    }
}

} // namespace

int32_t Reader1D::DecodeWithDecoder1D(TraceRecord& record, int32_t mask, const char* widthText,
                                      const char* alternativesText, uint8_t forward, const WidthClasses* classes)
{
    PatternStrings patterns;
    patterns.widths = widthText ? widthText : "";
    patterns.alternatives = alternativesText ? alternativesText : "";

    const std::array<TracePoint, 4>& c = record.corners;
    double a = (std::atan2(static_cast<double>(c[1].y - c[0].y), static_cast<double>(c[1].x - c[0].x)) +
                record.skew) *
               180.0 / kTracePi;
    while (a < 0)
        a += 360;
    while (a >= 360)
        a -= 360;
    // The codecs read from P1 towards P2: symbols standing on their side get the corners
    // turned, symbols upside down get the texts reversed.
    const bool turned = (a >= 45 && a < 135) || (a >= 225 && a < 315);
    const bool reversed = a >= 135 && a < 315;
    const std::array<TracePoint, 4> order = turned ? std::array<TracePoint, 4>{c[3], c[0], c[1], c[2]} : c;
    for (int i = 0; i < 4; ++i) {
        patterns.corners[2 * i] = order[static_cast<size_t>(i)].x;
        patterns.corners[2 * i + 1] = order[static_cast<size_t>(i)].y;
    }
    if (reversed != (forward == 0)) {
        patterns.widths.Reverse();
        patterns.alternatives.Reverse();
    }

    Decoder1D decoder;
    decoder.SetTypes(mask, outputOptions);
    BarcodeResult result;
    decoder.DecodePatterns(patterns, result);
    if (result.GetConfidence() < 1)
        return TraceNotDecoded;
    if (classes && (result.GetType() & kTwoWidthGroup) != 0 && !TwoWidthClassesHold(widthText, *classes))
        return TraceNotDecoded;
    switch (WeakReadVerdict(result)) {
    case WeakVerdict::Take:
        break;
    case WeakVerdict::Refuse:
        return TraceNotDecoded;
    case WeakVerdict::Confirm: {
        if (weakReads == WeakReads::Reject) {
            // The fallback reads the consensus of a group of scans; a 2-digit add-on is
            // taken there when those widths hold its modules unchanged (checked below).
            if (result.GetType() != SymbologyAddOn2)
                return TraceNotDecoded;
            break;
        }
        // Only another scan line confirms: the threshold combinations of one scan rebuild
        // the same string from the same widths and would agree with themselves.
        const std::string key = ReadKey(result);
        if (key != pendingWeakRead || weakScan == pendingWeakScan) {
            pendingWeakRead = key;
            pendingWeakScan = weakScan;
            return TraceNotDecoded;
        }
        break;
    }
    }
    // The last resort swaps doubtful elements until a string decodes; an add-on (parity
    // only, no check digit) taken there must fit its module widths unchanged.
    if (weakReads == WeakReads::Reject && (result.GetType() & (SymbologyAddOn2 | SymbologyAddOn5)) != 0 &&
        !AddOnModulesHold(widthText))
        return TraceNotDecoded;
    auto stored = std::make_unique<BarcodeResult>(result);
    if (record.confidence < 100)
        stored->SetConfidence(record.confidence * result.GetConfidence() / 100);
    results.push_back(stored.release());
    return 0;
}

bool Reader1D::WeakRead(const BarcodeResult& result) const
{
    const int32_t type = result.GetType();
    // Datalogic has no check, BCD Matrix digits are four elements with no parity element
    // (most random runs make one), the 2-digit add-on has a 1-in-4 parity test only.
    if ((type & kNoCheckWorthTheName) != 0)
        return true;
    if (!result.GetChecksumVerified())
        return (type & (kTwoOfFiveFamily | kCode128Family | kAddOn5 | kEanUpcFamily)) != 0;
    if ((type & kTwoOfFiveFamily) != 0) {
        // One or two data characters pass on their check digit alone, a 1-in-10 chance.
        const bool checkInText = type != SymbologyIATA2of5 || outputOptions.appendCheckCharacters != 0;
        return TextLength(result) - (checkInText ? 1 : 0) <= 2;
    }
    return false;
}

Reader1D::WeakVerdict Reader1D::WeakReadVerdict(const BarcodeResult& result) const
{
    const int32_t type = result.GetType();
    int32_t length = TextLength(result);
    // Codabar's start and stop characters are no data, also when the text keeps them.
    if (type == kCodabar && outputOptions.keepCodabarStartStop != 0)
        length = std::max(length - 2, 0);
    // Codabar has no check character; like Code 39 it rests on its characters' own structure
    // (seven elements, two or three of them wide) and its start and stop characters, which
    // one or two data characters give too little of to tell from a few random bars.
    if (type == kCodabar && length < kWeakMinimumCharacters)
        return WeakVerdict::Refuse;
    if (!WeakRead(result))
        return WeakVerdict::Take;
    // A restored Code 128 read is refused outright: two scans that lose the same symbol
    // restore the same text, so a second one confirms nothing. So is a weak read of one or
    // two characters (a few bars of anything give one), but for the 2-digit add-on, which
    // has no other length, and a short Datalogic read.
    if ((type & kCode128Family) != 0 || (length < kWeakMinimumCharacters && type != SymbologyAddOn2) ||
        (type == SymbologyDatalogic2of5 && length < kDatalogicMinimumDigits))
        return WeakVerdict::Refuse;
    return WeakVerdict::Confirm;
}

int32_t Reader1D::DecodeBartypes(TraceRecord& record, const TraceParams& params, WidthSequence& sequence,
                                 uint8_t forward)
{
    (void)params;
    const uint16_t B = record.bartypeCount;
    const uint16_t nb = record.barClassCount;
    const uint16_t ns = record.spaceClassCount;
    const Triple b = record.barThresholds;
    const Triple s = record.spaceThresholds;
    const int32_t count = std::min<int32_t>(sequence.count, static_cast<int32_t>(sequence.widths.size()));

    // The classes found before any combination is tried.
    const WidthClasses classes{sequence.widths.data(), count, b, s};
    auto twoWidthTry = [&] {
        return DecodeWithDecoder1D(record, symbologies & kTwoWidthGroup, record.bartypes.c_str(), nullptr,
                                   forward, &classes) == 0;
    };
    auto multiWidthTry = [&] {
        return DecodeWithDecoder1D(record, symbologies & kMultiWidthGroup, record.bartypes.c_str(), nullptr,
                                   forward) == 0;
    };
    auto setUpperUnsetAndCountsTwo = [&] {
        record.barThresholds[1] = record.barThresholds[2] = kUnset;
        record.spaceThresholds[1] = record.spaceThresholds[2] = kUnset;
        record.bartypeCount = record.barClassCount = record.spaceClassCount = 2;
    };
    auto restoreUpperAndCounts = [&] {
        record.barThresholds[1] = b[1];
        record.barThresholds[2] = b[2];
        record.spaceThresholds[1] = s[1];
        record.spaceThresholds[2] = s[2];
        record.barClassCount = nb;
        record.spaceClassCount = ns;
    };

    bool combinations = false;
    if (B == 2) {
        // Patch codes are read here only when they are the whole request: their four bars
        // would otherwise be taken for a fragment of any other symbol.
        if (symbologies == kPatchCodeOnlyMask && DecodePatchCode(record, sequence) == 0)
            return 0;
        setUpperUnsetAndCountsTwo();
        if (nb > 1) {
            combinations = true;
        } else {
            restoreUpperAndCounts();
            record.bartypeCount = 2;
            if (twoWidthTry())
                return 0;
        }
    } else {
        if (B <= 4 && multiWidthTry())
            return 0;
        if (ns >= 2 && nb >= 2) {
            setUpperUnsetAndCountsTwo();
            combinations = true;
        }
    }

    if (combinations) {
        // Two-width strings from every pair of a bar and a space threshold.
        bool innerRan = false;
        for (int i = 1; i < nb && i <= 3; ++i) {
            for (int j = 1; j < ns && j <= 3; ++j) {
                innerRan = true;
                record.barThresholds[0] = b[static_cast<size_t>(i - 1)];
                record.spaceThresholds[0] = s[static_cast<size_t>(j - 1)];
                BuildBartypeString(&record, sequence.widths.data(), count);
                if (twoWidthTry())
                    return 0;
            }
        }
        restoreUpperAndCounts();
        record.bartypeCount = B;
        if (!innerRan && twoWidthTry())
            return 0;

        // Multi-width strings from merged threshold triples.
        if (ns > 1 && nb > 1) {
            for (const Triple& bars : TriplesFor(nb, b, true)) {
                for (const Triple& spaces : TriplesFor(ns, s, false)) {
                    record.barThresholds = bars;
                    record.spaceThresholds = spaces;
                    BuildBartypeString(&record, sequence.widths.data(), count);
                    if (multiWidthTry())
                        return 0;
                }
            }
            record.barThresholds = b;
            record.spaceThresholds = s;
            record.barClassCount = nb;
            record.spaceClassCount = ns;
            record.bartypeCount = B;
        }
    }

    record.resultType = 0;
    if (B < 2)
        record.message = "Barcode with less than 2 Bartypes";
    else if (B == 2)
        record.message = "Unknown 2-Bartype Code";
    else if (B == 3)
        record.message = "Unknown 3-Bartype Code";
    else if (B == 4)
        record.message = "Unknown 4-Bartype Code";
    return TraceNotDecoded;
}

int32_t Reader1D::DecodePatchCode(TraceRecord& record, const WidthSequence& sequence)
{
    if (record.bartypes.size() != 7 || record.barClassCount != 2 || record.barCount != 4.0f ||
        record.spaceClassCount != 1 || record.spaceCount != 3.0f)
        return TraceNotDecoded;
    // Bar digits '1' (narrow) and '2' (wide) become '0' and '1'; two of the four are wide.
    std::string text;
    int wide = 0;
    bool twoWidth = true;
    for (size_t i = 0; i < 7; i += 2) {
        const char digit = static_cast<char>(record.bartypes[i] - 1);
        text.push_back(digit);
        wide += digit == '1' ? 1 : 0;
        twoWidth = twoWidth && (digit == '0' || digit == '1');
    }
    record.resultText = text;
    if (!twoWidth || wide != 2)
        return TraceNotDecoded;

    const int32_t dx = sequence.end.x - sequence.start.x;
    const int32_t dy = sequence.end.y - sequence.start.y;
    if ((std::abs(dx) >= std::abs(dy) && dx < 0) || (std::abs(dx) < std::abs(dy) && dy < 0)) {
        // Scanned against the reading direction: back into left-to-right order.
        text.assign(text.rbegin(), text.rend());
        record.resultText = text;
        record.reversed = static_cast<int16_t>(1 - static_cast<int32_t>(record.direction));
    }
    if ((text == "1100" || text == "1010") && record.angleDegrees > 75 && record.angleDegrees < 105)
        record.angleDegrees -= 90;

    record.resultType = kPatchCodeOnlyMask;
    record.message = "Patchcode";
    auto result = std::make_unique<BarcodeResult>();
    result->SetName("Patchcode");
    result->SetType(kPatchCodeOnlyMask);
    result->SetData(text.c_str(), static_cast<int32_t>(text.size()) + 1);
    const std::array<TracePoint, 4>& c = record.corners;
    result->SetCorner1XY(c[0].x, c[0].y);
    result->SetCorner2XY(c[1].x, c[1].y);
    result->SetCorner3XY(c[2].x, c[2].y);
    result->SetCorner4XY(c[3].x, c[3].y);
    result->SetConfidence(std::min<int32_t>(record.confidence, 100));
    result->SetAngle(static_cast<int32_t>(record.angleDegrees));
    result->SetChecksumVerified(0);
    results.push_back(result.release());
    return 0;
}
