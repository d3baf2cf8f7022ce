// PostNet reader entry. Bar grouping and decoding are not built yet, so a run finds nothing.
#include "postal/ReaderPostNet.h"

#include "core/util/StatusCodes.h"

ReaderPostNet::ReaderPostNet() { outputOptions.Reset(); }

int32_t ReaderPostNet::Read(const RecognizerOptions* /*options*/, const Bitmap* /*bitmap*/,
                            BarcodeResultList* /*engineList*/) {
    return StatusOk;
}
