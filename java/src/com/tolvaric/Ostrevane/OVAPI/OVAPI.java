// Entry to the native recognition library libovapi.
//
// The library is loaded once per process, on the first construction: from the explicit path
// given to OVAPI(String), else from the path in the system property "ovapi.library", else by
// name through java.library.path. Calls must not run concurrently (the blur gate keeps a count
// across calls).
package com.tolvaric.Ostrevane.OVAPI;

public final class OVAPI {
    public static final String LIBRARY_PROPERTY = "ovapi.library";

    private static boolean loaded;

    public OVAPI() {
        load(null);
    }

    public OVAPI(String libraryPath) {
        load(libraryPath);
    }

    private static synchronized void load(String libraryPath) {
        if (loaded)
            return;
        String path = libraryPath != null ? libraryPath : System.getProperty(LIBRARY_PROPERTY);
        if (path != null && !path.isEmpty())
            System.load(new java.io.File(path).getAbsolutePath());
        else
            System.loadLibrary("ovapi");
        loaded = true;
    }

    // Recognises one frame. bitsPerPixel: 8 grey, 16 RGB565 (little-endian), 32 ARGB_8888
    // (byte 0 unused, bytes 1..3 red, green, blue). types: the wanted symbology bits (low 32
    // bits used; 0 = the default set). checkBlur: reject blurred frames (status 4).
    public native OVResult JNIRecognizeImage(byte[] image, int width, int height, int stride,
                                             int bitsPerPixel, long types, boolean checkBlur);

    // The library's black-and-white rendering of a frame. 8 bits per pixel: width * height * 2
    // bytes of packed RGB565. 16 and 32: the input's own layout (height * stride bytes) with
    // every pixel replaced by RGB565 or ARGB_8888 white or black, padding bytes kept. 24: the
    // input unchanged. An empty array for a frame it cannot read.
    public native byte[] JNIBinarizeImage(byte[] image, int width, int height, int stride,
                                          int bitsPerPixel);

    // NV21 camera frame to width * height * 2 bytes of RGB565; an empty array for bad sizes.
    public native byte[] JNIYUVtoRGB565(byte[] yuv, int width, int height);

    public native String JNIWorkerLibraryVersion();
}
