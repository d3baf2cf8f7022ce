// PDF417 reader entry. The search and decoding are not built yet, so a run finds nothing.
#include "pdf417/ReaderPDF417.h"

#include "core/util/StatusCodes.h"

ReaderPDF417::ReaderPDF417() = default;

ReaderPDF417::~ReaderPDF417() = default;

int32_t ReaderPDF417::Read(const RecognizerOptions* /*options*/, const Bitmap* /*bitmap*/,
                           BarcodeResultList* /*engineList*/) {
    return StatusOk;
}
