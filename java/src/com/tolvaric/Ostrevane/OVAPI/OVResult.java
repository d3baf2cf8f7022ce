// The answer of one recognise call, built by the native library.
//
// status 0: a symbol was read; type, text, data, confidence and the four corners describe it.
// Otherwise text holds the status message ("No values found!", "Image is blurred!",
// "Invalid Barcode Type Requested!"), data is empty and all corners are (0, 0).
package com.tolvaric.Ostrevane.OVAPI;

public final class OVResult {
    public static final int STATUS_OK = 0;
    public static final int STATUS_NO_VALUES = 1;
    public static final int STATUS_BLURRED = 4;
    public static final int STATUS_INVALID_TYPE = 6;

    public final long reserved1;        // always 0
    public final long type;             // the symbology bit of the symbol read, 0 without one
    public final String text;           // decoded text, or the status message
    public final byte[] data;           // the decoded bytes as read, unchanged
    public final long dataLength;
    public final long confidence;       // 0 .. 100
    public final OVResultIdentLocation corner1;
    public final OVResultIdentLocation corner2;
    public final OVResultIdentLocation corner3;
    public final OVResultIdentLocation corner4;
    public final int status;
    public final long reserved2;        // always 0

    // Called by the native library with the signature
    // (JJLjava/lang/String;[BJJL...OVResultIdentLocation; x4 IJ)V.
    public OVResult(long reserved1, long type, String text, byte[] data, long dataLength,
                    long confidence, OVResultIdentLocation corner1, OVResultIdentLocation corner2,
                    OVResultIdentLocation corner3, OVResultIdentLocation corner4, int status,
                    long reserved2) {
        this.reserved1 = reserved1;
        this.type = type;
        this.text = text;
        this.data = data;
        this.dataLength = dataLength;
        this.confidence = confidence;
        this.corner1 = corner1;
        this.corner2 = corner2;
        this.corner3 = corner3;
        this.corner4 = corner4;
        this.status = status;
        this.reserved2 = reserved2;
    }
}
