// GS1 DataBar reader: the read with its passes, the scan of one direction in stripes,
// edge assembly after each direction and the pairing of edges into results.
#include "databar/BarReader.h"

#include <algorithm>
#include <climits>
#include <map>
#include <memory>

#include "databar/CodeAbstract.h"
#include "databar/CodeRSS14.h"
#include "databar/CodeRSSExpanded.h"
#include "databar/CodeRSSLimited.h"
#include "databar/EdgeDecoding.h"

namespace veltro {


// Scans the lines of one stripe of a direction and feeds every profile to every decoder.
// Runs in the caller's thread, one stripe after the other.
class BarReader::Thread1D {
public:
    Thread1D(BarReader* owner, const std::vector<CodeAbstract*>& list, int stripeIndex, int directionCode,
             bool isRows, int grey, int interval, int startPosition, int firstLine, int endLine, int bufferLength,
             int length, Rainbow* stripeHistogram)
        : reader(owner),
          decoders(list),
          stripe(stripeIndex),
          code(directionCode),
          rows(isRows),
          threshold(grey),
          scanInterval(interval),
          start(startPosition),
          first(firstLine),
          end(endLine),
          profileLength(bufferLength),
          lineLength(length),
          histogram(stripeHistogram) {}
    virtual ~Thread1D() = default;

    // For each line it reads one profile, derives the reversed and merged variants, codes the
    // finder windows, gives every variant to every decoder and only then closes edges. The buffers
    // are allocated once per stripe and refilled for each line.
    virtual int Run() {
        // A profile holds at most one run per pixel, the leading 0-long light run, the
        // padding run of a both-ways scan and the terminator.
        const size_t capacity = static_cast<size_t>(std::max(profileLength, lineLength + 3));
        std::vector<int> forward(capacity, 0);
        // The pixel sums of the forward profile where the reading gives them (its runs' ends).
        std::vector<int> forwardSums(capacity, 0);
        std::vector<int> merged(capacity, 0);
        std::vector<int> samples(static_cast<size_t>(std::max(lineLength, 1)), 0);
        std::vector<int> reversed(capacity, 0);
        std::vector<int> reversedMerged(capacity, 0);
        // Codes 0 and 540 scan a line both ways but read it only once. Code 0 reads rows as 90 and
        // derives 270 from the reversed runs; code 540 reads columns as 180 and derives 360. For a
        // single direction backCode is computed but not used.
        const bool bothWays = code == 0 || code == 540;
        const int lineCode = code == 0 ? 90 : code == 540 ? 180 : code;
        const int backCode = lineCode + 180;
        const int W = reader->width;
        const int H = reader->height;
        StepState state{scanInterval, 0};
        // The finder windows of the forward and the merged profile, coded once per line for
        // every decoder that reads them, forward and backward.
        bool codeWindows = false;
        // One decoder that reads finder windows is enough to have them built, and then every
        // decoder in the list is called through ScanLineWithFinders.
        for (const CodeAbstract* d : decoders) codeWindows = codeWindows || d->ReadsFinderWindows();
        FinderWindows forwardWindows;
        FinderWindows mergedWindows;
        // A profile starts with a light run, so an even count means it ends in a dark one. Adding
        // a 0-long light run makes the reversed profile start light too: {0,3,2,5} with count 4
        // becomes {0,3,2,5,0} with count 5, followed by the terminator.
        auto padOdd = [](std::vector<int>& runs, int count) {
            if (count % 2 == 0) {
                runs[static_cast<size_t>(count)] = 0;
                ++count;
                runs[static_cast<size_t>(count)] = 0;
            }
            return count;
        };
        // Needs an odd count, otherwise light and dark would change places. {0,3,2,5,0} turns into
        // {0,5,2,3,0}, and the terminator is written behind it.
        auto reverseInto = [](const std::vector<int>& from, int count, std::vector<int>& to) {
            for (int k = 0; k < count; ++k) to[static_cast<size_t>(k)] = from[static_cast<size_t>(count - 1 - k)];
            to[static_cast<size_t>(count)] = 0;
        };
        // The loop header has no increment; AdvanceStep at the bottom chooses the next line. c is
        // an absolute row or column number, not an offset within the stripe.
        for (int c = first; c < end;) {
            const int lineX = rows ? start : c;
            const int lineY = rows ? c : start;
            bool haveSums = false;
            int i = reader->ReadLine(lineX, lineY, forward.data(), threshold, lineCode, samples.data(), histogram,
                                     forwardSums.data(), &haveSums);
            if (bothWays) {
                const int read = i;
                // The padded count is used from here on for the forward scan as well, so both
                // directions see the same number of runs.
                i = padOdd(forward, i);
                // A padding run of 0 pixels ends where the profile did.
                if (haveSums && i != read) forwardSums[static_cast<size_t>(i)] = forwardSums[static_cast<size_t>(read)];
                reverseInto(forward, i, reversed);
            }
            // h equal to i stands for "no separate merged profile". Closing a gap joins three runs
            // into one, so a merge that changed something lowers the count, and equal counts let
            // the second scan be skipped.
            int h = i;
            // Merging is tried only at threshold 128. At other thresholds the merged buffers stay
            // unused, because h keeps the value of i.
            if (threshold == 128) {
                h = MergeSinglePixelRuns(forward.data(), i, merged.data());
                if (bothWays) {
                    h = padOdd(merged, h);
                    reverseInto(merged, h, reversedMerged);
                }
            }
            if (codeWindows) {
                // The pixel sums describe the run ends of the forward profile only, so the merged
                // windows are built without them. When h equals i, mergedWindows still holds an
                // earlier line, which is why each use of it below is guarded by h != i.
                forwardWindows.Build(forward.data(), i, haveSums ? forwardSums.data() : nullptr);
                if (h != i) mergedWindows.Build(merged.data(), h);
            }
            // A reversed profile begins at the far end of the line, so its start point is
            // mirrored: in a bitmap 640 pixels wide, a row scanned backward starts at x = 639.
            const int backX = rows ? W - 1 : c;
            const int backY = rows ? c : H - 1;
            // Collects the smallest value returned by the scans of this line, over all decoders,
            // profiles and directions; it decides how far the stripe may step. INT_MAX remains if
            // no scan returns less.
            int narrowest = INT_MAX;
            for (CodeAbstract* d : decoders) {
                auto scan = [&](int x, int y, int count, const std::vector<int>& runs, const FinderWindows::View& view,
                                int angle) {
                    const int found = codeWindows
                                          ? d->ScanLineWithFinders(x, y, count, runs.data(), view, angle, threshold, stripe)
                                          : d->ScanLine(x, y, count, runs.data(), angle, threshold, stripe);
                    narrowest = std::min(narrowest, found);
                };
                scan(lineX, lineY, i, forward, forwardWindows.Forward(), lineCode);
                if (h != i) scan(lineX, lineY, h, merged, mergedWindows.Forward(), lineCode);
                if (bothWays) {
                    scan(backX, backY, i, reversed, forwardWindows.Backward(), backCode);
                    if (h != i) scan(backX, backY, h, reversedMerged, mergedWindows.Backward(), backCode);
                }
                // Closing comes after the forward, merged and backward scans of this decoder, so
                // that all hits of line c are recorded before edges are judged as ended.
                d->CloseEdges(c, true, stripe);
                d->CloseEdges(c, false, stripe);
            }
            // The step must be positive for the loop to end. ReadPass rejects a scanInterval below
            // 1 before any stripe is created.
            c += AdvanceStep(decoders.empty() ? INT_MAX : narrowest, scanInterval, &state);
        }
        return 0;
    }

private:
    BarReader* reader;
    // A copy of the list, but the decoders themselves belong to the caller and are shared by all
    // stripes; the stripe index passed with each call tells their hits apart.
    std::vector<CodeAbstract*> decoders;
    int stripe;
    int code;
    bool rows;
    int threshold;
    int scanInterval;
    int start;
    int first;
    int end;
    // Only a lower limit for the buffer size; Run enlarges it when the line with its extra runs
    // needs more.
    int profileLength;
    int lineLength;
    // Belongs to ScanDirection and is used by this stripe alone; it is merged into the reader's
    // histogram after the stripes have run.
    Rainbow* histogram;
};

// One partner pair handed to the decoder to be combined; holds a reference on both edges.
class BarReader::ParseEdgeEdgeTask {
public:
    // The references keep both edges alive for as long as the task waits in the list, whatever
    // earlier tasks do with theirs. The destructor gives them back.
    ParseEdgeEdgeTask(CodeAbstract* owner, Edge* a, Edge* b) : decoder(owner), first(a), second(b) {
        first->AddReference();
        second->AddReference();
    }
    virtual ~ParseEdgeEdgeTask() {
        first->ReleaseReference();
        second->ReleaseReference();
    }
    // A copy would release references it never took.
    ParseEdgeEdgeTask(const ParseEdgeEdgeTask&) = delete;
    ParseEdgeEdgeTask& operator=(const ParseEdgeEdgeTask&) = delete;

    virtual int Run() {
        // The list and the map are fresh for each pair, so nothing carries over from one
        // combination to the next. Their contents are dropped afterwards; what counts is what the
        // decoder keeps.
        std::vector<Edge*> scratch;
        std::map<int, int> scratchMap;
        decoder->CombineEdges(0, 0, first, second, scratch, scratchMap);
        return 0;
    }

private:
    CodeAbstract* decoder;
    Edge* first;
    Edge* second;
};

// Runs all stripes, assembles their edges per decoder and returns the threshold that was finally
// used, so that the caller can go on with it in the next direction.
int BarReader::ScanDirection(const std::vector<CodeAbstract*>& decoders, int* runBuffer, int bufferLength,
                             int threshold, int code, int interval, int stripeCount) {
    // -1 means no override, and Read sets it at its start. Any other value replaces the requested
    // code for the geometry as well as for the assembly.
    if (forcedDirection != -1) code = forcedDirection;
    const DirectionGeometry g = GeometryOf(code);
    const int n = std::max(stripeCount, 1);
    for (CodeAbstract* d : decoders) d->DeferSingleHits(n == 1);
    std::vector<std::unique_ptr<Rainbow>> stripeHistograms;
    std::vector<std::unique_ptr<Thread1D>> stripes;
    for (int i = 0; i < n; ++i) {
        int firstLine = 0;
        int endLine = 0;
        StripeBounds(g.span, n, i, &firstLine, &endLine);
        // Each histogram is allocated separately, so the pointer handed to the stripe stays valid
        // while the vector grows.
        stripeHistograms.push_back(std::make_unique<Rainbow>());
        stripes.push_back(std::make_unique<Thread1D>(this, decoders, i, code, g.rows, threshold, interval, g.start,
                                                     firstLine, endLine, bufferLength, g.lineLength,
                                                     stripeHistograms.back().get()));
    }
    for (auto& s : stripes) {
        try {
            s->Run();
        } catch (...) {
            // One stripe's failure costs only that stripe.
        }
    }
    for (CodeAbstract* d : decoders) {
        // Edges carry the angle they were scanned at, never 0 or 540, so a both-ways code is
        // assembled once for each of its two angles.
        if (code == 0) {
            AssembleEdges(d, 1, 90, threshold);
            AssembleEdges(d, 0, 90, threshold);
            AssembleEdges(d, 1, 270, threshold);
            AssembleEdges(d, 0, 270, threshold);
        } else if (code == 540) {
            AssembleEdges(d, 1, 180, threshold);
            AssembleEdges(d, 0, 180, threshold);
            AssembleEdges(d, 1, 360, threshold);
            AssembleEdges(d, 0, 360, threshold);
        } else {
            AssembleEdges(d, 1, code, threshold);
            AssembleEdges(d, 0, code, threshold);
        }
        // Must follow all AssembleEdges calls of this decoder, since they read the open and closed
        // maps. A whole edge that was accepted survives through the reference FinishEdge added.
        d->ReleaseLineEdges();
    }
    // Only the first direction scanned fills the histogram. Once it is finalised this block is
    // skipped, which also keeps the nested call below from scanning yet again.
    if (!histogram->IsFinalised()) {
        for (const auto& h : stripeHistograms) histogram->Merge(*h);
        histogram->Finalise();
        const int adjusted = histogram->AdjustThreshold(threshold);
        if (histogram->IsTwoLevel() && adjusted != threshold) {
            // A two-level image is scanned a second time at the adjusted threshold. If 128 was
            // asked for and the histogram gives 90, the same direction runs again at 90 and 90 is
            // returned.
            threshold = ScanDirection(decoders, runBuffer, bufferLength, adjusted, code, interval, stripeCount);
        }
    }
    return threshold;
}

// Walks the stripes in order and joins edges across their borders. Closed edges are finished at
// once; an open edge is finished unless an open edge continues it, in which case it moves on to
// the next stripe and is judged again there.
void BarReader::AssembleEdges(CodeAbstract* decoder, int orientation, int angle, int threshold) {
    CodeAbstract::EdgeMap& closedMap = orientation ? decoder->ClosedEdgesA() : decoder->ClosedEdgesB();
    CodeAbstract::EdgeMap& openMap = orientation ? decoder->OpenEdgesA() : decoder->OpenEdgesB();
    // Working copies, because carrying edges forward and indexing absent stripes both change the
    // maps. ContinuesEdge is still given the decoder's own maps.
    CodeAbstract::EdgeMap closed = closedMap;
    CodeAbstract::EdgeMap open = openMap;
    int n = 0;
    // Stripes without edges may have no entry, so the count comes from the highest key: keys 0 and
    // 3 give n = 4, with stripes 0 to 2 handled in the loop and stripe 3 after it.
    if (!closed.empty()) n = std::max(n, closed.rbegin()->first + 1);
    if (!open.empty()) n = std::max(n, open.rbegin()->first + 1);
    // The maps mix both angles of a both-ways scan, so each call picks out only the edges of its
    // own angle and threshold, and ignores those without rectangles.
    auto qualifies = [&](const Edge* e) {
        return e != nullptr && e->GetAngle() == angle && e->GetThreshold() == threshold && e->RectangleCount() > 0;
    };
    std::vector<Edge*> carriedReferences;
    for (int s = 0; s + 1 < n; ++s) {
        for (Edge* e : closed[s]) {
            if (qualifies(e)) FinishEdge(decoder, orientation, e);
        }
        std::vector<Edge*> carried;
        for (Edge* e : open[s]) {
            if (!qualifies(e)) continue;
            if (decoder->ContinuesEdge(closedMap, s, angle, threshold, e->GetPattern(), e->MeanWidth(), e)) {
                FinishEdge(decoder, orientation, e);
            } else if (decoder->ContinuesEdge(openMap, s, angle, threshold, e->GetPattern(), e->MeanWidth(), e)) {
                e->AddReference();
                carriedReferences.push_back(e);
                carried.push_back(e);
            } else {
                FinishEdge(decoder, orientation, e);
            }
        }
        // Appended only after the loop over open[s] has ended. The index creates the entry if
        // stripe s + 1 had no open edges.
        std::vector<Edge*>& next = open[s + 1];
        next.insert(next.end(), carried.begin(), carried.end());
    }
    // Nothing follows the last stripe, so its open edges, including those carried into it, are
    // finished without asking for a continuation.
    if (n > 0) {
        for (Edge* e : closed[n - 1]) {
            if (qualifies(e)) FinishEdge(decoder, orientation, e);
        }
        for (Edge* e : open[n - 1]) {
            if (qualifies(e)) FinishEdge(decoder, orientation, e);
        }
    }
    // Held until here because a carried edge may still be finished in the last stripe.
    for (Edge* e : carriedReferences) e->ReleaseReference();
}

void BarReader::FinishEdge(CodeAbstract* decoder, int orientation, Edge* edge) {
    // A line is fitted through three rectangles at least and splitting only makes pieces
    // of fewer, so an edge of one or two hits (most of those on a noisy frame) gives none.
    if (!edge->IsFitted() && edge->RectangleCount() < 3) return;
    std::vector<Edge*> pieces = SplitEdge(edge);
    if (pieces.empty()) {
        if (edge->Fit(decoder->SymbologyId())) {
            // The list needs its own reference, as the line maps give theirs up in
            // ReleaseLineEdges. An edge that cannot be fitted is not added.
            edge->AddReference();
            if (orientation) decoder->AddEdgeA(edge, false); else decoder->AddEdgeB(edge, false);
        }
        return;
    }
    for (size_t k = 0; k < pieces.size(); ++k) {
        // Ownership moves from the raw list to the piece, so one that fails to fit is deleted by
        // the continue.
        std::unique_ptr<Edge> piece(pieces[k]);
        pieces[k] = nullptr;
        if (!piece->Fit(decoder->SymbologyId())) continue;
        try {
            // A piece keeps the partners the whole edge had (Limited links them per hit).
            for (Edge* p : edge->GetPartners()) piece->LinkPartner(p);
            if (orientation) decoder->AddEdgeA(piece.get(), true); else decoder->AddEdgeB(piece.get(), true);
            // Given up only after the list has accepted the piece. Unlike a whole edge it gets no
            // extra reference, since no line map holds it.
            piece.release();
        } catch (...) {
            // The current piece is freed by its unique_ptr; the later ones are still raw pointers
            // and must be deleted here.
            for (size_t r = k + 1; r < pieces.size(); ++r) delete pieces[r];
            throw;
        }
    }
}

// Links partners, combines them, validates the results and then refines their geometry. With an
// empty A list nothing is done; an empty B list is accepted only for id 10.
void BarReader::PairEdges(CodeAbstract* decoder, int pass, int* runBuffer, int bufferLength) {
    std::vector<Edge*>& listA = *decoder->GetEdgesA();
    std::vector<Edge*>& listB = *decoder->GetEdgesB();
    const int id = decoder->SymbologyId();
    if (listA.empty() || (listB.empty() && id != 10)) return;
    decoder->PairEdges(pass);
    // All tasks are created before the first one runs, so combining cannot disturb the walk over
    // the partner lists. An edge with two unrefined partners gives two tasks, and the refined
    // check is not repeated when they run.
    std::vector<std::unique_ptr<ParseEdgeEdgeTask>> tasks;
    if (id == 18 || id == 19) {
        for (Edge* a : listA) {
            if (a->IsRefined()) continue;
            for (Edge* b : a->GetPartners()) {
                if (b->IsRefined()) continue;
                tasks.push_back(std::make_unique<ParseEdgeEdgeTask>(decoder, a, b));
            }
        }
    }
    for (auto& t : tasks) {
        try {
            t->Run();
        } catch (...) {
            // One pair's failure costs only that pair.
        }
    }
    // Done once the last pair has been combined and before validation and the moving of edge ends.
    for (Edge* e : listA) e->FreezeMeanWidth();
    for (Edge* e : listB) e->FreezeMeanWidth();
    decoder->ValidateResults();
    for (BarCode* r : *decoder->GetResults()) {
        if (r == nullptr) continue;
        RefineEdgeEnds(r->GetLeftEdge(), runBuffer, bufferLength);
        RefineEdgeEnds(r->GetRightEdge(), runBuffer, bufferLength);
        // The outline is built last, after both edges have had their ends moved.
        r->BuildOutline();
    }
}

// Tries the other thresholds the histogram proposes. Pass 0 has finalised the histogram by then,
// so each ScanDirection call scans exactly once and its return value can be ignored.
void BarReader::RescanThresholds(const std::vector<CodeAbstract*>& decoders, int* runBuffer, int bufferLength,
                                 int code, int interval, int stripeCount) {
    for (int candidate : histogram->CandidateThresholds()) {
        if (candidate == 128) continue;
        ScanDirection(decoders, runBuffer, bufferLength, candidate, code, interval, stripeCount);
    }
}

void BarReader::DecodeEdges(CodeAbstract* decoder, int pass) {
    // The namespace is spelled out because the member function Intensity hides the type of the
    // same name here.
    const veltro::Intensity intensity = [this](int x, int y) { return source->GetIntensity(x, y); };
    // The casts rely on each id belonging to exactly the class named beside it; a new decoder type
    // needs its own case, or its edges are left undecoded.
    switch (decoder->SymbologyId()) {
        case kSymbologyDataBar: DecodeRSS14Edges(static_cast<CodeRSS14&>(*decoder), intensity); break;
        case kSymbologyDataBarExpanded:
            ReadExpanded(static_cast<CodeRSSExpanded&>(*decoder), pass, intensity);
            break;
        case kSymbologyDataBarLimited: DecodeLimitedEdges(static_cast<CodeRSSLimited&>(*decoder), intensity); break;
        default: break;
    }
}

// Pass 0 scans the chosen directions, pass 1 scans them at the candidate thresholds, and pass 2
// scans nothing but decodes the remaining edges again. Decoders keep their edges between passes.
// The caller owns the returned copies.
std::vector<BarCode*> BarReader::ReadPass(const std::vector<CodeAbstract*>& decoders, const ReadOptions& options,
                                          int pass, int stripeCount) {
    if (!options.scanRowsForward && !options.scanRowsBackward && !options.scanColumnsDownward &&
        !options.scanColumnsUpward) {
        throw noDirection;
    }
    if (options.scanInterval < 1) throw badInterval;
    std::vector<int> runs(static_cast<size_t>(std::max(width + height, 100)), 0);
    const int bufferLength = static_cast<int>(runs.size());
    int threshold = options.threshold;
    // Applies when this reader already has a finalised histogram, for example from an earlier
    // Read, and saves the scan at the unadjusted threshold.
    if (histogram->IsFinalised() && histogram->IsTwoLevel()) threshold = histogram->AdjustThreshold(threshold);
    int rowCode = -1;
    if (options.scanRowsForward && options.scanRowsBackward) rowCode = 0;
    else if (options.scanRowsForward) rowCode = 90;
    else if (options.scanRowsBackward) rowCode = 270;
    int columnCode = -1;
    if (options.scanColumnsDownward && options.scanColumnsUpward) columnCode = 540;
    else if (options.scanColumnsDownward) columnCode = 180;
    else if (options.scanColumnsUpward) columnCode = 360;
    if (pass == 0) {
        if (rowCode >= 0) {
            // The threshold found by the row scan is carried into the column scan below.
            threshold = ScanDirection(decoders, runs.data(), bufferLength, threshold, rowCode, options.scanInterval,
                                      stripeCount);
        }
        if (columnCode >= 0) {
            ScanDirection(decoders, runs.data(), bufferLength, threshold, columnCode, options.scanInterval, stripeCount);
        }
    } else if (pass == 1) {
        if (rowCode >= 0) RescanThresholds(decoders, runs.data(), bufferLength, rowCode, options.scanInterval, stripeCount);
        if (columnCode >= 0) {
            RescanThresholds(decoders, runs.data(), bufferLength, columnCode, options.scanInterval, stripeCount);
        }
    }
    std::vector<BarCode*> output;
    // Deletes the copies collected so far if an exception leaves the function; it is disarmed just
    // before the list is returned.
    struct OutputGuard {
        std::vector<BarCode*>* list;
        bool armed = true;
        ~OutputGuard() {
            if (!armed) return;
            for (BarCode* r : *list) delete r;
        }
    } guard{&output};
    for (CodeAbstract* d : decoders) {
        // Removes the results of the previous pass, so each pass hands out only its own. Copies
        // returned earlier are separate objects.
        d->DeleteResults();
        if (pass == 2) {
            // Drops the edges covered by the mask, which Read builds from the results of pass 0. A
            // kept edge gains a reference before the whole old list is released, so its count goes
            // from 1 to 2 and back to 1, while a dropped one loses the list's reference.
            for (std::vector<Edge*>* list : {d->GetEdgesA(), d->GetEdgesB()}) {
                std::vector<Edge*> kept;
                for (Edge* e : *list) {
                    if (mask == nullptr || !mask->ContainsEdge(e)) {
                        e->AddReference();
                        kept.push_back(e);
                    }
                }
                for (Edge* e : *list) e->ReleaseReference();
                list->swap(kept);
            }
        }
        DecodeEdges(d, pass);
        if (d->SymbologyId() != kSymbologyDataBarExpanded) PairEdges(d, pass, runs.data(), bufferLength);
        d->FilterResults();
        for (BarCode* r : *d->GetResults()) {
            if (r == nullptr) continue;
            const std::string text = r->GetText();
            if (!text.empty()) {
                // The cast is needed because plain char may be signed, and 254 would then compare
                // as -2. A leading byte 254 before "0112" leaves the text "0112" and the marker
                // 254.
                const unsigned char lead = static_cast<unsigned char>(text[0]);
                if (lead == 254 || lead == 255) {
                    r->SetLinkageMarker(lead);
                    r->SetText(text.substr(1));
                }
            }
            try {
                // The decoder keeps its original and deletes it later. The unique_ptr frees the
                // copy if push_back throws.
                std::unique_ptr<BarCode> copy(new BarCode(*r));
                output.push_back(copy.get());
                copy.release();
            } catch (...) {
                // A failed copy loses only this result.
            }
        }
    }
    guard.armed = false;
    return output;
}

void BarReader::ReleaseDecoders(std::vector<CodeAbstract*>& decoders) {
    for (CodeAbstract*& d : decoders) {
        // A slot is null when creating its decoder failed in Read.
        if (d == nullptr) continue;
        d->DeleteResults();
        // Must happen before the decoder is deleted, as its edge lists are the way to reach these
        // edges.
        for (Edge* e : *d->GetEdgesA()) e->ClearRectangles();
        for (Edge* e : *d->GetEdgesB()) e->ClearRectangles();
        delete d;
        d = nullptr;
    }
    decoders.clear();
}

std::vector<BarCode*> BarReader::Read(const ReadOptions& options) {
    forcedDirection = -1;
    // Source is reset before it may be wrapped below, so the new inverse never refers to the one
    // it replaces.
    source = secondSource.get();
    mergeRuns = options.mergeSinglePixelRuns;
    filterText = std::string(1, options.filterChar);
    if (options.useFirstSource) source = firstSource.get();
    const int stripeCount = std::max(options.stripeCount, 1);
    if (options.readInverted) {
        inverse = std::make_unique<IntenseInverse>(source);
        source = inverse.get();
    }
    // The decoders and the results gathered so far are released however the read ends.
    struct Owned {
        BarReader* reader;
        std::vector<CodeAbstract*> decoders;
        std::vector<BarCode*> results;
        ~Owned() {
            reader->ReleaseDecoders(decoders);
            for (BarCode* r : results) delete r;
        }
    } owned{this, {}, {}};
    if (options.readRSS14) {
        // The slot exists before the decoder is created, so a failing push_back cannot lose a
        // decoder that was just allocated.
        owned.decoders.push_back(nullptr);
        owned.decoders.back() = new CodeRSS14(stripeCount);
    }
    if (options.readRSSExpanded) {
        owned.decoders.push_back(nullptr);
        owned.decoders.back() = new CodeRSSExpanded(stripeCount);
    }
    if (options.readRSSLimited) {
        owned.decoders.push_back(nullptr);
        owned.decoders.back() = new CodeRSSLimited(stripeCount);
    }
    if (owned.decoders.empty()) throw noSymbology;
    // Discards a mask left by an earlier read or set through SetMask.
    mask.reset();
    auto append = [&](std::vector<BarCode*> more) {
        owned.results.reserve(owned.results.size() + more.size());
        owned.results.insert(owned.results.end(), more.begin(), more.end());
    };
    append(ReadPass(owned.decoders, options, 0, stripeCount));
    // The further passes run only for an image that is not two-level and has given too few
    // results. The count is taken before FilterResults, so overlapping results count too: with
    // resultCount 2, one result from pass 0 and one from pass 1 are enough to skip pass 2.
    if (!options.singlePass && !histogram->IsTwoLevel() &&
        static_cast<int>(owned.results.size()) < options.resultCount) {
        mask = std::make_unique<ImageMask>(owned.results);
        append(ReadPass(owned.decoders, options, 1, stripeCount));
        if (static_cast<int>(owned.results.size()) < options.resultCount) {
            append(ReadPass(owned.decoders, options, 2, stripeCount));
        }
    }
    ReleaseDecoders(owned.decoders);
    std::vector<BarCode*> results;
    // Takes the results away from the guard, so its destructor does not delete what is being
    // returned.
    results.swap(owned.results);
    return FilterResults(std::move(results));
}


}  // namespace veltro
