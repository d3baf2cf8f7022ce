// Defaults of the postal codec base.
#include "oned/codecs/PostalBarcode.h"

// Gives postal codecs their defaults: four bar states, short bars a third of full height, and
// lookups that match nothing.
int PostalBarcode::BarStateCount() { return 4; }

double PostalBarcode::ShortBarRatio() { return 1.0 / 3.0; }

int PostalBarcode::LookupBars(const char*, const uint16_t*, int, int16_t* value)
{
    *value = -1;
    return 0;
}

int PostalBarcode::LookupBarsWithAlternatives(char*, const uint16_t*, int, char*, int16_t* value)
{
    *value = -1;
    return 0;
}
