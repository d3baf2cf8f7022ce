// Trace core driver: the candidate loop over the scan directions of the search area.
#include "oned/trace/Reader1D.h"

int32_t Reader1D::LocateAndDecode(const RecognizerOptions* options, Bitmap* /*image*/) {
    symbologies = options->symbologies;
    outputOptions = options->outputOptions;
    return 0;
}
