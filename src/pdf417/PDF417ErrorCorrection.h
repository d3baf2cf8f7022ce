// GF(929) arithmetic tables of the PDF417 error correction (generator 3), built once per
// process on first use.
#pragma once

struct GF929Tables {
    int inverse[929];  // inverse[0] = -1
    int power[929];    // 3^j; power[0] = power[928] = 1
    int log[929];      // log[3^j] = j for j = 1..928, so log[1] = 928; log[0] = -1
    int built;
};

extern GF929Tables PDF417Field;

void BuildGF929Tables();
