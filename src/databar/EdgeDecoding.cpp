// The reader's side of the GS1 DataBar decoders: voting on the characters beside edges and
// chaining Expanded finder edges.
#include "databar/EdgeDecoding.h"


#include <cstdlib>
#include <deque>
#include <memory>

#include "databar/BarCode.h"
#include "databar/CharacterVote.h"
#include "databar/CodeRSS14.h"
#include "databar/CodeRSSExpanded.h"
#include "databar/CodeRSSLimited.h"
#include "databar/Edge.h"
#include "databar/Geometry.h"

namespace veltro {
namespace {

struct Point2 {
    double x, y;
};

// The segment's end points moved by s along the scan direction (P'), their projections back
// onto the edge's line (F), and the points across the pattern (Q = P' + (P - F)).
struct CharacterLines {
    // The f points lie on the edge's own line and start the outer characters; the q points lie one
    // mean width to the side and start the inner ones.
    Point2 f1, f2, q1, q2;
};

// Fails for an edge without a segment, that is one not fitted yet, and for diagonal angles.
bool LinesBeside(Edge* edge, bool side, CharacterLines* lines)
{
    Segment* segment = edge->GetSegment();
    if (segment == nullptr)
        return false;
    const int m = edge->MeanWidth();
    // True moves forward in the scan direction, false backward; 270 and 360 flip the sign again
    // below.
    const int s = side ? m : -m;
    const Point2 ends[2] = {{segment->GetX1(), segment->GetY1()}, {segment->GetX2(), segment->GetY2()}};
    Point2 f[2], q[2];
    for (int i = 0; i < 2; ++i) {
        Point2 moved = ends[i];
        switch (edge->GetAngle()) {
        case 90: moved.x += s; break;
        case 270: moved.x -= s; break;
        case 180: moved.y += s; break;
        case 360: moved.y -= s; break;
        default: return false;
        }
        const PointDouble foot = segment->Project(PointDouble(moved.x, moved.y));
        f[i] = {foot.x, foot.y};
        // Adding P - F cancels the slip along a tilted edge. For an upright edge at x = 100 with m
        // = 20, angle 90 and side true, P = (100,50) gives F = (100,50) and Q = (120,50).
        q[i] = {moved.x + (ends[i].x - f[i].x), moved.y + (ends[i].y - f[i].y)};
    }
    *lines = {f[0], f[1], q[0], q[1]};
    return true;
}

// The returned test holds a reference to intensity and must not outlive it. A pixel exactly at the
// threshold counts as light.
LightTest LightOf(const Intensity& intensity, int threshold)
{
    return [&intensity, threshold](int x, int y) { return intensity(x, y) >= threshold; };
}

// Votes one character over the lines between a and b; `clear` asks for the omnidirectional
// and Limited acceptance, otherwise any winner counts.
int Vote(Edge* edge, const Point2& a, const Point2& b, int step, bool clear, const CharacterRuns& runs,
         const RunDecoder& decode, const Intensity& intensity)
{
    // Uses the threshold at which the edge was found, so characters are split into light and dark
    // the same way as their finder.
    const LightTest light = LightOf(intensity, edge->GetThreshold());
    const int alignLimit = edge->MeanWidth() / 8;
    int votes = 0, lines = 0;
    const int winner = VoteAlongSegment(
        a.x, a.y, b.x, b.y, edge->GetAngle(), step,
        [&](int x, int dx, int y, int dy) { return ReadCharacterAt(light, x, dx, y, dy, alignLimit, runs, decode); },
        &votes, &lines);
    // Callers see one failure value, -1, whether nothing won or the win was not clear enough.
    if (winner < 0)
        return -1;
    if (clear && !VoteIsClear(votes, lines))
        return -1;
    return winner;
}

// Keeps the edges that decode, with a reference each, and releases the old list's.
template <typename Decode>
void KeepDecoded(std::vector<Edge*>& list, Decode decode)
{
    // The kept edges stay in their old order. Null entries and edges that do not decode drop out.
    std::vector<Edge*> kept;
    for (Edge* e : list) {
        if (e != nullptr && decode(e)) {
            // Taken before the old list lets go, so the count of a kept edge never dips in
            // between; it ends up unchanged, while a rejected edge ends one lower.
            e->AddReference();
            kept.push_back(e);
        }
    }
    for (Edge* e : list)
        if (e != nullptr)
            e->ReleaseReference();
    list.swap(kept);
}

}  // namespace

// Reads the outer character from the edge's own line and the inner one from the line beside it,
// and stores a combined value only if both succeed. On failure the first value stays as it was.
bool DecodeRSS14Edge(CodeRSS14&, Edge* edge, bool side, const Intensity& intensity)
{
    CharacterLines lines;
    if (!LinesBeside(edge, side, &lines))
        return false;
    const int h = edge->MeanWidth();
    // Multiplying before dividing keeps the fraction in integer arithmetic: h = 15 gives 19 and
    // 10.
    const CharacterRuns runs{8, side, true, h * 13 / 10, h * 7 / 10};
    const int angle = edge->GetAngle();
    // The variants tell the four characters of a symbol apart: 1 and 2 for the outer and inner one
    // on the true side, 3 and 4 on the other.
    const int outerVariant = side ? 1 : 3, innerVariant = side ? 2 : 4;
    const int outer = Vote(edge, lines.f1, lines.f2, CharacterStep(angle, side, true), true, runs,
                           [&](const int* w) { return CodeRSS14::DecodeCharacter(16, outerVariant, w); }, intensity);
    if (outer < 0)
        return false;
    const int inner = Vote(edge, lines.q1, lines.q2, CharacterStep(angle, side, false), true, runs,
                           [&](const int* w) { return CodeRSS14::DecodeCharacter(15, innerVariant, w); }, intensity);
    if (inner < 0)
        return false;
    // A decoded character carries its value in the hundreds and its checksum share in the last two
    // digits. Inner values stay below 1597, so the product keeps the pair unique. Outer 250045 and
    // inner 120050 give 2500 * 1597 + 1200 = 3993700 and (45 + 50) % 79 = 16, stored as 399370016.
    edge->SetFirstValue(((outer / 100) * 1597 + inner / 100) * 100 + (outer % 100 + inner % 100) % 79);
    return true;
}

void DecodeRSS14Edges(CodeRSS14& decoder, const Intensity& intensity)
{
    // List A is read with side true and list B with false. Afterwards the lists hold only edges
    // whose first value is a decoded pair.
    KeepDecoded(*decoder.GetEdgesA(), [&](Edge* e) { return DecodeRSS14Edge(decoder, e, true, intensity); });
    KeepDecoded(*decoder.GetEdgesB(), [&](Edge* e) { return DecodeRSS14Edge(decoder, e, false, intensity); });
}

bool DecodeLimitedEdge(CodeRSSLimited&, Edge* edge, bool side, const Intensity& intensity)
{
    // A character that does not read has no value (0 is a value like any other).
    edge->SetFirstValue(-1);
    CharacterLines lines;
    if (!LinesBeside(edge, side, &lines))
        return false;
    const int h = edge->MeanWidth();
    // Left characters are measured from their last element, right ones from their first.
    const CharacterRuns runs{14, side, side, h * 7 / 4, h * 6 / 5};
    // There is one character per edge here, so the f line alone is voted on, and the winner is
    // stored without any packing.
    const int v = Vote(edge, lines.f1, lines.f2, CharacterStep(edge->GetAngle(), side, true), true, runs,
                       [&](const int* w) { return CodeRSSLimited::DecodeCharacter(26, side ? 1 : 0, w); }, intensity);
    if (v < 0)
        return false;
    edge->SetFirstValue(v);
    return true;
}

void DecodeLimitedEdges(CodeRSSLimited& decoder, const Intensity& intensity)
{
    KeepDecoded(*decoder.GetEdgesA(), [&](Edge* e) { return DecodeLimitedEdge(decoder, e, true, intensity); });
    KeepDecoded(*decoder.GetEdgesB(), [&](Edge* e) { return DecodeLimitedEdge(decoder, e, false, intensity); });
}

// Returns the character beside a finder, or -1, and remembers it in the edge: the first value for
// the outer, the second for the inner character. The cache does not record the side, so an edge
// must be asked with the same side each time.
int DecodeExpandedFinder(CodeRSSExpanded&, Edge* edge, bool side, bool outer, const Intensity& intensity)
{
    const int cached = outer ? edge->GetFirstValue() : edge->GetSecondValue();
    // 0 means not tried yet, -1 failed or withdrawn, and anything else is the value plus one. The
    // shift lets a character of value 0, stored as 1, be told from an untried one.
    if (cached != 0)
        return cached == -1 ? -1 : cached - 1;
    int v = -1;
    CharacterLines lines;
    if (LinesBeside(edge, side, &lines)) {
        const int h = edge->MeanWidth();
        const CharacterRuns runs{8, side, true, 2 * h, 0};
        const Point2& a = outer ? lines.f1 : lines.q1;
        const Point2& b = outer ? lines.f2 : lines.q2;
        // Accepts any winner without the clear-vote test; wrong readings are left to the checksum
        // in ReadExpanded.
        v = Vote(edge, a, b, CharacterStep(edge->GetAngle(), side, outer), false, runs,
                 [](const int* w) { return CodeRSSExpanded::DecodeCharacter(w); }, intensity);
    }
    if (outer)
        edge->SetFirstValue(v < 0 ? -1 : v + 1);
    else
        edge->SetSecondValue(v < 0 ? -1 : v + 1);
    return v;
}

// Decodes both characters of each finder and weeds out repeats. It releases the references held by
// the given list and returns edges with new ones, so the caller has to replace its list with the
// result.
std::vector<Edge*> DecodeExpandedFinders(CodeRSSExpanded& decoder, const std::vector<Edge*>& edges, bool side,
                                         const Intensity& intensity)
{
    std::vector<Edge*> list = edges;
    for (size_t i = 0; i < list.size(); ++i) {
        Edge* e1 = list[i];
        if (e1 == nullptr)
            continue;
        const int outer1 = DecodeExpandedFinder(decoder, e1, side, true, intensity);
        const int inner1 = DecodeExpandedFinder(decoder, e1, side, false, intensity);
        if (outer1 < 0 || inner1 < 0)
            continue;
        const int m1 = e1->MeanWidth();
        const Rectangle r1 = e1->GetBoundingRectangle();
        for (size_t j = i + 1; j < list.size(); ++j) {
            Edge* e2 = list[j];
            if (e2 == nullptr)
                continue;
            // The same edge listed twice holds two references; the second is released and its slot
            // emptied so that the loops below do not release it again.
            if (e2 == e1) {
                e2->ReleaseReference();
                list[j] = nullptr;
                continue;
            }
            if (DecodeExpandedFinder(decoder, e2, side, true, intensity) != outer1 ||
                DecodeExpandedFinder(decoder, e2, side, false, intensity) != inner1)
                continue;
            const Rectangle r2 = e2->GetBoundingRectangle();
            // Differences must stay strictly below a tenth of the mean width: 40 allows up to 3,
            // and below 10 nothing counts as a repeat.
            const int tolerance = m1 / 10;
            if (std::abs(m1 - e2->MeanWidth()) < tolerance && std::abs(r1.x - r2.x) < tolerance &&
                std::abs(r1.y - r2.y) < tolerance && std::abs(r1.width - r2.width) < tolerance &&
                std::abs(r1.height - r2.height) < tolerance) {
                // Marks the repeat as failed, which keeps it from serving as e1 later and drops it
                // from the kept list.
                e2->SetFirstValue(-1);
                e2->SetSecondValue(-1);
            }
        }
    }
    std::vector<Edge*> kept;
    // Only the first value decides, so an edge whose inner character failed is still kept.
    for (Edge* e : list)
        if (e != nullptr && e->GetFirstValue() != -1) {
            e->AddReference();
            kept.push_back(e);
        }
    for (Edge* e : list)
        if (e != nullptr)
            e->ReleaseReference();
    return kept;
}

namespace {

// Partial chains kept per start edge and step once the layout check has pruned them. The
// candidates of a step multiply the chains, so clutter with p candidates per finder would
// otherwise build up to p^10 of them; a real symbol has a handful.
constexpr size_t kChainFrontierLimit = 64;

}  // namespace

// Builds chains of finders from each start edge one step at a time, reads the data characters of
// complete chains and adds a result for the first that passes the checksum. The return value
// counts the links made, not the symbols found.
int ReadExpanded(CodeRSSExpanded& decoder, int pass, const Intensity& intensity)
{
    int built = 0;
    std::vector<Edge*>& listA = *decoder.GetEdgesA();
    std::vector<Edge*>& listB = *decoder.GetEdgesB();
    // Other passes skip this and decode characters when a chain asks for them.
    if (pass == 2) {
        listA = DecodeExpandedFinders(decoder, listA, true, intensity);
        listB = DecodeExpandedFinders(decoder, listB, false, intensity);
    }
    using Finder = CodeRSSExpanded::Finder;
    const std::vector<Edge*> starts = listA;
    for (Edge* s : starts) {
        if (s == nullptr || s->GetPattern() != 0)
            continue;
        // The outer character of the first finder is the check character. It holds the symbol's
        // length as well as its checksum, so it fixes how long a chain has to be.
        const int c = DecodeExpandedFinder(decoder, s, true, true, intensity);
        if (c < 0 || c / 211 >= 19)
            continue;
        const int checksum = c % 211;
        // k counts the characters including the check character and e the finders, two characters
        // to each, rounded up. For c = 1000 the checksum is 156, k = 4 + 4 = 8 and e = 4. The
        // limit of 19 above keeps k within 4 to 22.
        const int k = c / 211 + 4;
        const int e = k / 2 + k % 2;
        if (static_cast<int>(listA.size() + listB.size()) < e)
            continue;
        std::deque<Finder> records;  // stable addresses for the chains' back links
        records.push_back({s, nullptr, 0});
        std::vector<Finder*> frontier = {&records.back()};
        for (int i = 1; i < e && !frontier.empty(); ++i) {
            const int h = CodeRSSExpanded::SequenceFinder(e, i);
            // Finders alternate between the lists, beginning with A for the start edge at position
            // 0.
            const std::vector<Edge*>& pool = (i % 2 == 1) ? listB : listA;
            std::vector<Finder*> next;
            for (Finder* record : frontier)
                for (Edge* candidate : pool) {
                    // A value of -1 marks a finder that failed, was a repeat or already belongs to
                    // a symbol that was read.
                    if (candidate == nullptr || candidate->GetFirstValue() == -1)
                        continue;
                    // A pattern number 8 higher fills the same place in the sequence; its outer
                    // and inner characters are swapped when the data is read below.
                    if (candidate->GetPattern() != h && candidate->GetPattern() != h + 8)
                        continue;
                    if (!decoder.LinkFinder(record, candidate, pass))
                        continue;
                    records.push_back({candidate, record, record->position + 1});
                    next.push_back(&records.back());
                    ++built;
                }
            // Small frontiers go on unpruned, since complete chains get the layout check below in
            // any case.
            if (next.size() > 8) {
                std::vector<Finder*> pruned;
                int x = 0, perRow = 0;
                for (Finder* f : next)
                    if (CodeRSSExpanded::CheckFinderSequence(f, &x, &perRow))
                        pruned.push_back(f);
                next.swap(pruned);
            }
            // The first chains in edge order go on; the rest of an ambiguous frontier is dropped.
            if (next.size() > kChainFrontierLimit)
                next.resize(kChainFrontierLimit);
            frontier.swap(next);
        }
        for (Finder* chainEnd : frontier) {
            if (chainEnd->position != e - 1)
                continue;
            int x = 0, perRow = 0;
            // x serves as an index into the chain further down and must therefore be below e.
            if (!CodeRSSExpanded::CheckFinderSequence(chainEnd, &x, &perRow) || x >= e)
                continue;
            // The links run from the last finder back to the first, so each edge is placed by its
            // position.
            std::vector<Edge*> chain(static_cast<size_t>(e));
            for (const Finder* f = chainEnd; f != nullptr; f = f->previous)
                chain[static_cast<size_t>(f->position)] = f->edge;
            // The check character is not data. Character j belongs to finder j >> 1, so for k = 8
            // character 1 sits at finder 0, 2 and 3 at finder 1, and 6 and 7 at finder 3.
            const int n = k - 1;
            std::vector<int> values, bits;
            bool readable = true;
            for (int j = 1; j <= n && readable; ++j) {
                Edge* finder = chain[static_cast<size_t>(j >> 1)];
                // The two characters of a finder get opposite values of f, so one is read as outer
                // and the other as inner. For patterns below 8, characters 1 and 2 are inner, 3
                // and 4 outer.
                const bool f = (((j >> 1) & 1) ^ (j & 1)) != 0;
                const bool side = (j & 2) == 0;
                const bool outer = finder->GetPattern() < 8 ? !f : f;
                const int v = DecodeExpandedFinder(decoder, finder, side, outer, intensity);
                // Data characters carry 12 bits; a larger value is no data character and
                // must not be cut down to one.
                if (v < 0 || v > 4095) {
                    readable = false;
                    break;
                }
                values.push_back(v);
                // The highest bit goes first, giving one continuous bit string across the
                // characters.
                for (int b = 11; b >= 0; --b)
                    bits.push_back((v >> b) & 1);
            }
            if (!readable)
                continue;
            // The text comes from the bits, the checksum from the whole character values. If
            // either fails, the next chain of the same start edge gets its turn.
            const std::string text = CodeRSSExpanded::DecodeGS1Data(bits.data(), static_cast<int>(bits.size()));
            if (text.empty() || !CodeRSSExpanded::VerifyChecksum(values.data(), n, checksum))
                continue;
            // Withdraws the finders of a symbol that was read, so later start edges cannot build
            // it again or borrow from it.
            for (Edge* used : chain)
                used->SetFirstValue(-1);
            BarCode* r = decoder.AddResult({}, -1, -1, chain[0], chain[static_cast<size_t>(x)], 0.0, 2);
            r->SetText(text);
            CodeRSSExpanded::SetOutline(chain, e, x, perRow);
            r->BuildOutline();
            // One start edge yields at most one symbol, so the remaining chains are not tried.
            break;
        }
    }
    return built;
}

}  // namespace veltro

