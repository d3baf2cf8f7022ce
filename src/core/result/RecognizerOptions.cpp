// Defaults of the recognition options.
#include "core/result/RecognizerOptions.h"

// Sets the same values as the header's member initialisers, so a default changed there must change
// here too.
void DecodeOutputOptions::Reset() {
    appendCheckCharacters = 0;
    keepCodabarStartStop = 0;
    australiaPostCustomerInfo = 0;
}

// outputOptions() gets its zeros from its own member initialisers; Reset is not called.
RecognizerOptions::RecognizerOptions()
    : region{0, 0, 0, 0},
      symbologies(0),
      polarity(1),
      maxResults(100),
      minimumSize(0),
      direction(0),
      keepUnrecognized(0),
      outputOptions(),
      reservedFlag(1),
      scanStep(5) {}
