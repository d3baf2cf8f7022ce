// Defaults of a GS1 DataBar read: all three symbologies, all four directions.
#include "databar/ReadOptions.h"

ReadOptions::ReadOptions()
    : readRSS14(1),
      readRSSExpanded(1),
      readRSSLimited(1),
      scanRowsForward(1),
      scanColumnsUpward(1),
      scanColumnsDownward(1),
      scanRowsBackward(1),
      scanInterval(5),
      resultCount(1),
      threshold(128),
      label("B"),
      singlePass(0),
      useFirstSource(0),
      mergeSinglePixelRuns(0),
      readInverted(0),
      filterChar(0),
      stripeCount(1) {}
