/* Renders the bundled scanner sample: a Code 128 symbol written as a PNG by libzint.
 * Build and run from this folder:  cc make_sample.c -lzint -o /tmp/make_sample && /tmp/make_sample
 */
#include <stdio.h>
#include <string.h>
#include <zint.h>

int main(void)
{
    static const char text[] = "OV128-SAMPLE-42";
    struct zint_symbol *symbol = ZBarcode_Create();
    if (!symbol)
        return 1;
    symbol->symbology = BARCODE_CODE128;
    symbol->scale = 2.0f;            /* 4 pixels per module in the PNG */
    symbol->height = 40.0f;
    symbol->whitespace_width = 10;   /* quiet zone of 10 modules each side */
    symbol->whitespace_height = 4;
    strcpy(symbol->outfile, "code128.png");
    int rc = ZBarcode_Encode_and_Print(symbol, (const unsigned char *)text, (int)strlen(text), 0);
    if (rc >= ZINT_ERROR)
        fprintf(stderr, "zint: %s\n", symbol->errtxt);
    ZBarcode_Delete(symbol);
    return rc >= ZINT_ERROR ? 1 : 0;
}
