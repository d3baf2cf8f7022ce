// Reader1D object and entry. The trace stages are not built yet, so a run finds nothing.
#include "oned/trace/Reader1D.h"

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

int32_t Reader1D::Read(const RecognizerOptions* /*options*/, const Bitmap* /*image*/,
                       BarcodeResultList* /*engineResults*/) {
    return StatusOk;
}
