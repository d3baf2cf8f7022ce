// Aztec reader entry. The bull's-eye search and decoding are not built yet, so a run finds
// nothing.
#include "aztec/ReaderAztec.h"

#include "core/util/StatusCodes.h"

ReaderAztec::ReaderAztec() = default;

ReaderAztec::~ReaderAztec() = default;

int32_t ReaderAztec::Read(const RecognizerOptions* /*options*/, const Bitmap* /*bitmap*/,
                          BarcodeResultList* /*engineList*/) {
    return StatusOk;
}
