// QR Code reader entry. The finder search and decoding are not built yet, so a run finds
// nothing.
#include "qr/ReaderQR.h"

#include "core/util/StatusCodes.h"

ReaderQR::ReaderQR() = default;

ReaderQR::~ReaderQR() = default;

int32_t ReaderQR::Read(const RecognizerOptions* /*options*/, Bitmap* /*bitmap*/,
                       BarcodeResultList* /*results*/) {
    return StatusOk;
}
