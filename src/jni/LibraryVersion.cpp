// The library's version text.
#include "jni/LibraryVersion.h"

const char* GetLibraryVersion()
{
    return "10.0.0.9";
}
