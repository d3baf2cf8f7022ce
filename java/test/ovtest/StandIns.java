// Hook into the test build of the native library (libovapi_standins.so): selects the
// scripted stand-in that replaces the 1D reader; 0 restores the real readers.
package ovtest;

final class StandIns {
    private StandIns() {}

    static native void script(int scenario);
}
