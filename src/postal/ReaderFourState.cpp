// FourState reader entry. Bar grouping and decoding are not built yet, so a run finds nothing.
#include "postal/ReaderFourState.h"

#include "core/util/StatusCodes.h"

ReaderFourState::ReaderFourState() { outputOptions.Reset(); }

int32_t ReaderFourState::Read(const RecognizerOptions* /*options*/, const Bitmap* /*bitmap*/,
                              BarcodeResultList* /*engineList*/) {
    return StatusOk;
}
