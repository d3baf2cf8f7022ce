// The PDF417 reader: built by the dispatch for one image, Read once, destroyed (which
// deletes any results still in its own list).
#pragma once

#include <cstdint>

#include <vector>

#include "core/geometry/Geometry.h"
#include "core/image/Bitmap.h"
#include "core/result/BarcodeResult.h"
#include "core/result/RecognizerOptions.h"
#include "pdf417/PDF417DecodeResult.h"
#include "pdf417/PDF417Frame.h"
#include "pdf417/PDF417PatternSearch.h"
#include "pdf417/ReadPDF417CodewordConfidence.h"

class ReaderPDF417 {
public:
    ReaderPDF417();
    virtual ~ReaderPDF417();

    // Finds and decodes PDF417 symbols in four orientations and moves them, in order, to
    // the end of engineList; 0 or 9001.
    int32_t Read(const RecognizerOptions* options, const Bitmap* bitmap,
                 BarcodeResultList* engineList);

    // --- Codeword reading (PDF417CodewordReader.cpp); these use no reader state. ---

    // Counts the pixels of eight alternating elements along D from P (bar first when
    // firstIsBar). True with P on the first pixel after them when their length lies within
    // minLength..maxLength; otherwise false with P moved on by an estimate (or unchanged when
    // the walk left the bitmap early).
    static bool MeasureElementWidths(const Bitmap* bitmap, tagPOINT* point, Direction direction,
                                     int maxLength, int widths[8], int minLength, bool firstIsBar);
    // Eight widths -> codeword word with a confidence 0..100; PDF417WordNone when no pattern
    // fits. A stop pattern cut short after seven elements gets its eighth width filled in.
    static int ClassifyCodeword(int widths[8], int* confidence, double* quality);
    // Reads one codeword left to right (first element a bar) from P.
    static int ReadCodeword(const Bitmap* bitmap, tagPOINT* point, Direction direction,
                            int maxLength, int* confidence, int minLength, double* quality);
    // Reads one codeword from its right end, D pointing right to left.
    static int ReadCodewordReversed(const Bitmap* bitmap, tagPOINT* point, Direction direction,
                                    int maxLength, int* confidence, int minLength,
                                    double* quality);

    // --- Error correction and high-level decoding. ---

    // Corrected codewords -> bytes and macro fields in decodeArea; dataLimit = n - k.
    static bool DecodeCodewords(int* codewords, PDF417DecodeResult* decodeArea, int dataLimit);
    // Errors-only decoding of n codewords with k check codewords, in place. 0 when they are
    // (now) a codeword, -1 refused, positive when the correction did not close.
    int CorrectErrorsGF929(int* codewords, int n, int k);
    // The same with erasureCount known positions in [0, n).
    int CorrectErasuresGF929(int* codewords, int n, int k, int erasureCount, const int* erasurePositions);
    // Tries errors-only, then the known erasures, then extra erasures of the least sure reads,
    // and decodes; 0 with the decode confidence set, else -1. erasurePositions has room for
    // rows x columns entries.
    int CorrectAndDecodeCodewords(int* codewords, ReadPDF417CodewordConfidence* confidenceTable,
                                  int* erasurePositions, int erasureCount, int columns, int rows,
                                  int ecLevel, PDF417DecodeResult* decodeArea);

    // CorrectAndDecodeCodewords with the size and level of a frame.
    int CorrectAndDecode(int* codewords, ReadPDF417CodewordConfidence* confidenceTable, int* erasurePositions,
                         int erasureCount, const PDF417FrameRecord* frame, PDF417DecodeResult* decodeArea);

    // --- Symbol decoding (PDF417SymbolDecoder.cpp). ---

    // Samples, corrects and decodes one framed symbol into decodeArea (zeroed by the caller):
    // 0 decoded, -1 not. The frame keeps a row-count adoption and a left-edge correction.
    int DecodeSymbol(const Bitmap* bitmap, PDF417FrameRecord* frame, PDF417DecodeResult* decodeArea);
    // The row count the two row-indicator columns show, or 0.
    static int SampleRowIndicatorColumns(const Bitmap* bitmap, const PDF417FrameRecord* frame, Direction topEdge,
                                         const std::vector<int32_t>& grid, const PDF417Mapping& mapping);
    // Second decode, reading whole codeword columns; 0 decoded, -1 not.
    int DecodeByColumns(const Bitmap* bitmap, PDF417FrameRecord* frame, PDF417DecodeResult* decodeArea);

    // Codewords corrected by the last decoder run.
    int32_t correctedCodewords = 0;

    // --- Search, framing and driver helpers (pattern search, guard edges, row indicators,
    // framings, frame mapping, alternative codeword readers). ---

    bool FindSymbols(const RecognizerOptions* options, const Bitmap* bitmap, IntRect region,
                     int lineOffset, int lineStep, bool stopAfterFirst);
    BarcodeResult* FindResultContaining(int x, int y);

    static void SearchStartStopPatterns(IntRect region, const Bitmap* bitmap,
                                        std::vector<_StartStopPattern>* hits, int lineOffset,
                                        int lineStep, int orientation);
    static void ScanRowForPatterns(int x, int y, IntRect region, const Bitmap* bitmap,
                                   std::vector<_StartStopPattern>* hits);
    static void ScanColumnForPatterns(int x, int y, IntRect region, const Bitmap* bitmap,
                                      std::vector<_StartStopPattern>* hits);
    static void ScanDiagonal45ForPatterns(int x, int y, IntRect region, const Bitmap* bitmap,
                                          std::vector<_StartStopPattern>* hits);
    static void ScanDiagonal315ForPatterns(int x, int y, IntRect region, const Bitmap* bitmap,
                                           std::vector<_StartStopPattern>* hits);

    static int TraceGuardEdge(const Bitmap* bitmap, tagPOINT a, tagPOINT b, int angle, int kind,
                              double w, double* meanWidth, Direction* guardDirection);
    static int IsDarkRay(const Bitmap* bitmap, int x0, int y0, int x1, int y1);
    static bool SnapToInkRun(const Bitmap* bitmap, tagPOINT* p, Direction direction);
    static int FindStopOrQuietZone(const Bitmap* bitmap, tagPOINT* p, Direction direction,
                                   double w, uint8_t* quiet);
    static int MatchStartTemplate(const Bitmap* bitmap, tagPOINT start, Direction scanDirection,
                                  Direction crossDirection, double span, double margin, double w,
                                  int* score, tagPOINT* pointA, tagPOINT* pointB);
    static int MatchStopTemplate(const Bitmap* bitmap, tagPOINT start, Direction scanDirection,
                                 Direction crossDirection, double span, double margin, double w,
                                 int* score, tagPOINT* pointA, tagPOINT* pointB);

    static int ReadLeftRowIndicators(const Bitmap* bitmap, int x, int y, Direction along,
                                     Direction read, int maxWidth, double length, double unit,
                                     int32_t* rows, int32_t* columns, int32_t* ecLevel,
                                     int32_t* confidence, uint8_t* ascending);
    static int ReadRightRowIndicators(const Bitmap* bitmap, int x, int y, Direction along,
                                      Direction& read, int maxWidth, double length, double unit,
                                      int32_t* rows, int32_t* columns, int32_t* ecLevel,
                                      int32_t* confidence, uint8_t* ascending);

    static int FrameFromStartPattern(const Bitmap* bitmap, int ax, int ay, int bx, int by,
                                     int angle, int kind, double moduleWidth,
                                     PDF417FrameRecord* frameRecord, int mode);
    static int FrameFromStopPattern(const Bitmap* bitmap, int ax, int ay, int bx, int by,
                                    int angle, double moduleWidth, int kind,
                                    PDF417FrameRecord* frameRecord);

    static void SetOuterCorners(PDF417SymbolFrame* frame);
    static void RefineColumnGrid(const Bitmap* bitmap, const PDF417SymbolFrame* frame,
                                 Direction direction, std::vector<int32_t>* grid, double X0,
                                 double Xu, double Xv, double Y0, double Yu, double Yv, double Du,
                                 double Dv);

    static int ReadCodewordByModules(const Bitmap* bitmap, int x, int y, tagPOINT* end,
                                     const PDF417SymbolFrame* frame, double moduleWidth);
    static int ReadCodewordByProfile(const Bitmap* bitmap, int x1, int y1, int x2, int y2,
                                     int bandWidth, int* confidence);
    static void ReadCodewordColumn(const Bitmap* bitmap, const PDF417FrameRecord* frame,
                                   int column, int x, int y, int* values, int* erasures,
                                   int* erasureCount, double ux, double uy, double vx,
                                   double vy);

private:
    int DecodeSymbolRows(const Bitmap* bitmap, PDF417FrameRecord* frame, PDF417DecodeResult* decodeArea);

    BarcodeResultList results;
};
