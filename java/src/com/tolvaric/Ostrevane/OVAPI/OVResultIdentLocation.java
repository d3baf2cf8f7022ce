// One corner of a located symbol, in image pixels (x to the right, y downwards).
package com.tolvaric.Ostrevane.OVAPI;

public final class OVResultIdentLocation {
    public final long x;
    public final long y;

    // Called by the native library with the signature (JJ)V.
    public OVResultIdentLocation(long x, long y) {
        this.x = x;
        this.y = y;
    }
}
