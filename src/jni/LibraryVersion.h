// The library's version text, as the version call reports it.
#pragma once

const char* GetLibraryVersion();
