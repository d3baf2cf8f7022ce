// The 4-state postal reader: Royal Mail, Australia Post and Intelligent Mail through the postal
// codecs. Built by the dispatch on its stack for one run; no destructor work.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/image/Bitmap.h"
#include "core/result/BarcodeResult.h"
#include "core/result/RecognizerOptions.h"
#include "oned/codecs/PostalBarcode.h"
#include "postal/BarGrouping.h"
#include "postal/PostalBar.h"

struct LineProfile;

class BlobGroup;
class Histogram;
struct HistogramPeak;

class ReaderFourState {
public:
    // Room for the bars of one band; at most 84 are ever written.
    static constexpr int kMaxBars = 256;

    ReaderFourState();

    // Appends its results to engineList; 0, 9000 or the status of a failing step.
    // Passing the deadline (15 seconds) ends the run quietly with 0. With a share, the
    // groups of the other postal reader of the same call are reused (see PostalGroupShare).
    int32_t Read(const RecognizerOptions* options, const Bitmap* bitmap,
                 BarcodeResultList* engineList, PostalGroupShare* share = nullptr);

    // Band step: measures and classes the bars of one band of a group's cross profile and
    // appends a result when there are bars. 0 or ErrorOutOfMemory.
    int32_t ReadBand(const Bitmap* bitmap, const BlobGroup& group, const Histogram& profile,
                     const HistogramPeak& peak, const RecognizerOptions& options,
                     BarcodeResultList* engineList);

    // Bars of the band r (corners in, moved onto the first and last bar out); *count 0 when the
    // band holds no usable row of bars. Always 0. The row profile is cut from `kept` where
    // it can be (see FindRowPeaks).
    static int32_t ClassifyBars(const Bitmap* bitmap, BarcodeResult* r, PostalBar* bars,
                                int32_t* count, int32_t polarity, const LineProfile* kept = nullptr);
    static int32_t TraceBar(PostalBar* bar, const Bitmap* bitmap, int32_t colour);
    static void ExtendBar(const PostalBar& bar, int32_t length, tagPOINT* first, tagPOINT* second);

    // 1 when a symbology decoded the bars; fills r (type, name, text, confidence, corners).
    int32_t DecodeBars(const PostalBar* bars, int32_t count, BarcodeResult* r,
                       const RecognizerOptions& options);
    // 1 when the codec chosen by the string's length decoded it with its check verified; the
    // codec is handed back whenever one was made.
    static int32_t DecodeBarString(const std::string& bars, const RecognizerOptions& options,
                                   std::unique_ptr<PostalBarcode>* codec);
    // The more confident of the two (p on a tie); the other is deleted.
    static std::unique_ptr<PostalBarcode> KeepBetterDecode(std::unique_ptr<PostalBarcode> p,
                                                           std::unique_ptr<PostalBarcode> q);

    DecodeOutputOptions outputOptions;
    PostalDeadlineTime deadline{};
};
