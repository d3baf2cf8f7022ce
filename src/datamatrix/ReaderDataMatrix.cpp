// DataMatrix reader entry. The search and decoding are not built yet, so a run finds
// nothing.
#include "datamatrix/ReaderDataMatrix.h"

#include "core/util/StatusCodes.h"

ReaderDataMatrix::ReaderDataMatrix() = default;

ReaderDataMatrix::~ReaderDataMatrix() = default;

int32_t ReaderDataMatrix::Read(const RecognizerOptions* /*options*/, const Bitmap* /*bitmap*/,
                               BarcodeResultList* /*engineList*/) {
    return StatusOk;
}
