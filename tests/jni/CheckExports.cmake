# Checks the dynamic symbol table of libovapi.so: the four Java native methods are exported
# with C names, the pixel helpers with their C++ names (never as C names), and nothing else.
# Run as: cmake -DNM=nm -DLIBRARY=path/libovapi.so -P CheckExports.cmake
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY} OUTPUT_VARIABLE raw RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
execute_process(COMMAND ${NM} -DC --defined-only ${LIBRARY} OUTPUT_VARIABLE demangled)

set(failures "")
set(methods JNIRecognizeImage JNIBinarizeImage JNIYUVtoRGB565 JNIWorkerLibraryVersion)
foreach(name ${methods})
  if(NOT raw MATCHES " T Java_com_tolvaric_Ostrevane_OVAPI_OVAPI_${name}\n")
    list(APPEND failures "missing C symbol Java_com_tolvaric_Ostrevane_OVAPI_OVAPI_${name}")
  endif()
endforeach()

set(helpers
  "GreyscaleFromRGB565(unsigned char*, int, int, unsigned char*)"
  "GreyscaleFromARGB8888(unsigned char*, int, int, unsigned char*)"
  "YUVtoRGB565(unsigned char*, int, int, unsigned char*)"
  "to24BitRGB(unsigned char*, int, int, RGBQUAD*)"
  "binaryToARGB8888(unsigned char*, int, int, unsigned char*)"
  "binaryToRGB565(unsigned char*, int, int, unsigned char*)"
  "kmeans(unsigned char*, int)"
  "binarize(unsigned char*, int, int, unsigned char*, int)"
  "otsu(unsigned char*, int)"
  "setStringField(JNIEnv_*, _jobject*, char const*, _jstring*)"
  "DibWidthBytes(int, int)")
foreach(signature ${helpers})
  string(FIND "${demangled}" " T ${signature}\n" at)
  if(at EQUAL -1)
    list(APPEND failures "missing C++ symbol ${signature}")
  endif()
  string(REGEX REPLACE "\\(.*" "" plain "${signature}")
  if(raw MATCHES " T ${plain}\n")
    list(APPEND failures "${plain} is exported with a C name")
  endif()
endforeach()

# Any other defined symbol is an export too many.
set(intended ${helpers})
foreach(name ${methods})
  list(APPEND intended "Java_com_tolvaric_Ostrevane_OVAPI_OVAPI_${name}")
endforeach()
string(REPLACE "\n" ";" lines "${demangled}")
foreach(line ${lines})
  if(line MATCHES "^[0-9a-fA-F]* +[A-Za-z] (.*)$")
    set(symbol "${CMAKE_MATCH_1}")
    list(FIND intended "${symbol}" known)
    if(known EQUAL -1)
      list(APPEND failures "unintended export ${symbol}")
    endif()
  endif()
endforeach()

if(failures)
  string(REPLACE ";" "\n  " text "${failures}")
  message(FATAL_ERROR "libovapi.so exports:\n  ${text}")
endif()
message(STATUS "libovapi.so exports the four native methods and the eleven pixel helpers")
