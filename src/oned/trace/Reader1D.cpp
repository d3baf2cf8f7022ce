// Reader1D object, its entry and the candidate bookkeeping shared by the trace stages.
#include "oned/trace/Reader1D.h"

#include <algorithm>
#include <memory>

#include "core/util/StatusCodes.h"

Reader1D::Reader1D()
    : recogniserValues{0, 0},
      imageWidth(0),
      imageHeight(0),
      symbologies(0),
      orientationMode(0),
      maxSkew(45.0f) {
    outputOptions.Reset();
}

void Reader1D::SetRecogniserValues(int32_t first, int32_t second) {
    recogniserValues[0] = first;
    recogniserValues[1] = second;
}

// The stage entry: the trace core reads (and erases) a despeckled private copy of the
// image, the analysis re-reads its candidates on the caller's unchanged image, and the
// ranked results move to the end of the engine's list.
int32_t Reader1D::Read(const RecognizerOptions* options, const Bitmap* image,
                       BarcodeResultList* engineResults) {
    if (!options || !image || !engineResults)
        return ErrorInvalidArgument;
    if (image->bitsPerPixel != 1 || !image->rows || image->width < 0 || image->height < 0 ||
        image->stride < (image->width + 7) / 8)
        return ErrorInvalidArgument;
    // Too small to hold a bar pattern: the searched area would be empty.
    if (image->width < 3 || image->height < 3)
        return StatusOk;
    orientationMode = options->direction;
    imageWidth = image->width;
    imageHeight = image->height;

    struct CloneDeleter {
        void operator()(Bitmap* b) const {
            delete[] b->rows;
            delete b;
        }
    };
    std::unique_ptr<Bitmap, CloneDeleter> copy(BitmapClone(image));
    if (!copy)
        return ErrorOutOfMemory;
    FillIsolatedWhitePixels(copy.get());
    const int32_t status = ReadAndAnalyse(options, image, copy.get());
    copy.reset();
    if (status != StatusOk)
        return status;  // the candidates stay with the reader and go with it
    results.RankResults();
    engineResults->splice(engineResults->end(), results);
    return StatusOk;
}

bool PointInQuadrilateralOnImage(const Reader1D* reader, int32_t x, int32_t y, int32_t q1x,
                                 int32_t q1y, int32_t q2x, int32_t q2y, int32_t q3x, int32_t q3y,
                                 int32_t q4x, int32_t q4y) {
    if (x < 0 || x >= reader->imageWidth || y < 0 || y >= reader->imageHeight)
        return false;
    return trace1d::PointInQuadrilateral(x, y, q1x, q1y, q2x, q2y, q3x, q3y, q4x, q4y);
}

void Reader1D::EraseSymbol(Bitmap* image, const TraceRecord* record) {
    const std::array<TracePoint, 4>& c = record->ActiveCorners();
    IntRect rect{c[0].x, c[0].y, c[0].x, c[0].y};
    for (const TracePoint& p : c) {
        rect.left = std::min(rect.left, p.x);
        rect.right = std::max(rect.right, p.x);
        rect.top = std::min(rect.top, p.y);
        rect.bottom = std::max(rect.bottom, p.y);
    }
    BitmapEraseRect(image, &rect);
    if (lineRuns.Image() == image)
        lineRuns.Invalidate(rect);
}

void Reader1D::EraseAndRenewRecord(Bitmap* image, TraceRecord** record,
                                   const TraceParams* params) {
    EraseSymbol(image, *record);
    // The fresh record is complete before the old one goes, so *record is never dangling.
    std::unique_ptr<TraceRecord> fresh(new TraceRecord());
    fresh->Setup(image, params);
    fresh->searchPos = (*record)->searchPos;
    fresh->direction = (*record)->direction;
    (*record)->Release();
    delete *record;
    *record = fresh.release();
}
