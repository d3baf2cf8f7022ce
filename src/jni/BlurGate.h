// Blur test of one grey row, the gate the recognise call runs on the middle row of a frame.
#pragma once

// 1 when the row looks blurred (too little contrast, or its steepest edges span less than
// 15 % of full scale), 0 when it looks sharp. n is the number of pixels.
int IsRowBlurred(const unsigned char* row, int n);
