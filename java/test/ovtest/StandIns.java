// Hook into the test build of the native library (libovapi_standins.so): selects the
// scripted stand-in that replaces the 1D reader (0 restores the real readers), and reaches
// the exported helper setStringField.
package ovtest;

final class StandIns {
    private StandIns() {}

    static native void script(int scenario);

    // The result scenario 10 gives: type, data bytes and mode transitions as (position, mode,
    // value) triples.
    static native void scriptText(int type, byte[] data, int[] transitions);

    // Calls the library's setStringField(env, object, name, value).
    static native void setField(Object object, String name, String value);

    // Throws a C++ exception of the given kind inside the native entries' exception barrier.
    static native String throwInside(int kind);
}
