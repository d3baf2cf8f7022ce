# The Java side: compiles the OVAPI classes, the command-line scanner and the Java test suite
# into one class folder, and registers the suite with CTest. The suite runs in a real JVM with
# -Xcheck:jni against libovapi.so; in the sanitizer build the JVM starts with the ASan runtime
# preloaded, since the JVM itself is not instrumented.
if(NOT TARGET ovapi)
  return()
endif()
find_package(Java 11 REQUIRED COMPONENTS Runtime Development)

set(OV_JAVA_ROOT ${CMAKE_SOURCE_DIR}/java)
set(OV_JAVA_CLASSES ${CMAKE_BINARY_DIR}/java/classes)
set(OV_JAVA_SAMPLE ${OV_JAVA_ROOT}/samples/code128.png)
file(GLOB_RECURSE OV_JAVA_SOURCES CONFIGURE_DEPENDS
  ${OV_JAVA_ROOT}/src/*.java ${OV_JAVA_ROOT}/scanner/*.java ${OV_JAVA_ROOT}/test/*.java)
set(OV_JAVA_STAMP ${CMAKE_BINARY_DIR}/java/classes.stamp)
add_custom_command(OUTPUT ${OV_JAVA_STAMP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${OV_JAVA_CLASSES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${OV_JAVA_CLASSES}
  COMMAND ${Java_JAVAC_EXECUTABLE} -encoding UTF-8 -Xlint:all -Werror -d ${OV_JAVA_CLASSES} ${OV_JAVA_SOURCES}
  COMMAND ${CMAKE_COMMAND} -E touch ${OV_JAVA_STAMP}
  DEPENDS ${OV_JAVA_SOURCES}
  COMMENT "Compiling the Java classes"
  VERBATIM)
add_custom_target(ovjava ALL DEPENDS ${OV_JAVA_STAMP} ovapi)

add_test(NAME java_ovapi
  COMMAND ${Java_JAVA_EXECUTABLE} -Xcheck:jni -Djava.awt.headless=true
          -Djava.library.path=$<TARGET_FILE_DIR:ovapi>
          -cp ${OV_JAVA_CLASSES} ovtest.OVAPITest ${OV_JAVA_SAMPLE})
if(OV_SANITIZE)
  # The C++ runtime is preloaded too: the java launcher does not link it, and ASan resolves
  # its exception interceptors only at start-up; without it the first C++ throw aborts.
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                  OUTPUT_VARIABLE OV_ASAN_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++.so
                  OUTPUT_VARIABLE OV_CXX_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()

# The result-object suite runs against a test build of the library whose 1D reader slot a
# scripted stand-in can replace (tests/javahost), so Java sees success objects of exactly the
# data and mode transitions it scripts, and engine failures that no real reader provokes.
add_library(ovapi_standins SHARED ${CMAKE_CURRENT_SOURCE_DIR}/javahost/StandInReaders.cpp)
target_link_libraries(ovapi_standins PRIVATE -Wl,--whole-archive ovjni ovengine -Wl,--no-whole-archive m)
target_link_options(ovapi_standins PRIVATE -Wl,--no-undefined)
add_dependencies(ovjava ovapi_standins)
add_test(NAME java_result_objects
  COMMAND ${Java_JAVA_EXECUTABLE} -Xcheck:jni -Djava.awt.headless=true
          -Dovapi.library=$<TARGET_FILE:ovapi_standins>
          -cp ${OV_JAVA_CLASSES} ovtest.ResultObjectTest)
# End-to-end frames: libzint symbols rendered to grey at build time by a small generator,
# then read by the Java suite through the real library.
set(OV_JAVA_FRAMES ${CMAKE_BINARY_DIR}/java/frames)
add_executable(ov_make_frames ${CMAKE_CURRENT_SOURCE_DIR}/javafixtures/make_frames.cpp)
target_link_libraries(ov_make_frames PRIVATE ovtestsupport)
add_custom_command(OUTPUT ${OV_JAVA_FRAMES}/manifest.tsv ${OV_JAVA_FRAMES}/manifest-eci.tsv
  COMMAND ${CMAKE_COMMAND} -E make_directory ${OV_JAVA_FRAMES}
  COMMAND ov_make_frames ${OV_JAVA_FRAMES}
  DEPENDS ov_make_frames
  COMMENT "Rendering the Java end-to-end frames"
  VERBATIM)
add_custom_target(ovjavaframes ALL DEPENDS ${OV_JAVA_FRAMES}/manifest.tsv)
add_test(NAME java_end_to_end
  COMMAND ${Java_JAVA_EXECUTABLE} -Xcheck:jni -Djava.awt.headless=true
          -Djava.library.path=$<TARGET_FILE_DIR:ovapi>
          -cp ${OV_JAVA_CLASSES} ovtest.EndToEndTest ${OV_JAVA_FRAMES}/manifest.tsv)
# Frames whose text follows an Aztec ECI designator.
add_test(NAME java_end_to_end_eci
  COMMAND ${Java_JAVA_EXECUTABLE} -Xcheck:jni -Djava.awt.headless=true
          -Djava.library.path=$<TARGET_FILE_DIR:ovapi>
          -cp ${OV_JAVA_CLASSES} ovtest.EndToEndTest ${OV_JAVA_FRAMES}/manifest-eci.tsv)

# The command-line scanner on the bundled sample prints the sample's text.
add_test(NAME java_scan_sample
  COMMAND ${Java_JAVA_EXECUTABLE} -Xcheck:jni -Djava.awt.headless=true
          -Djava.library.path=$<TARGET_FILE_DIR:ovapi>
          -cp ${OV_JAVA_CLASSES} ovscan.Scan ${OV_JAVA_SAMPLE})
set_tests_properties(java_scan_sample PROPERTIES PASS_REGULAR_EXPRESSION "text: OV128-SAMPLE-42")

# The shared image folders read with every symbology bit: a misread, or a folder read below
# its floor, fails (folders absent here are skipped and said so). Seeded frames of random
# bars must give no read at all.
set(OV_SHARED_FOLDERS ${CMAKE_SOURCE_DIR}/../shared)
foreach(set samples synthetic)
  add_test(NAME java_${set}_folders
    COMMAND ${Java_JAVA_EXECUTABLE} -Xcheck:jni -Djava.awt.headless=true
            -Djava.library.path=$<TARGET_FILE_DIR:ovapi>
            -cp ${OV_JAVA_CLASSES} ovtest.SampleSetsTest ${OV_SHARED_FOLDERS} --only ${set}/)
endforeach()
if(OV_SANITIZE)
  set(OV_STRIPE_FRAMES 2000)
else()
  set(OV_STRIPE_FRAMES 8000)
endif()
add_test(NAME java_random_stripes
  COMMAND ${Java_JAVA_EXECUTABLE} -Xcheck:jni -Djava.awt.headless=true
          -Djava.library.path=$<TARGET_FILE_DIR:ovapi>
          -cp ${OV_JAVA_CLASSES} ovtest.RandomStripesTest ${OV_STRIPE_FRAMES} 1)

set(OV_JAVA_TESTS java_ovapi java_result_objects java_end_to_end java_end_to_end_eci java_scan_sample
    java_samples_folders java_synthetic_folders java_random_stripes)
foreach(t ${OV_JAVA_TESTS})
  # -Xcheck:jni reports misuse as warnings and carries on: any such line fails the test.
  set_tests_properties(${t} PROPERTIES
    TIMEOUT 600
    FAIL_REGULAR_EXPRESSION "WARNING in native method|FATAL ERROR in native method|Exception in thread")
  if(OV_SANITIZE)
    set_property(TEST ${t} APPEND PROPERTY ENVIRONMENT
      "LD_PRELOAD=${OV_ASAN_RUNTIME}:${OV_CXX_RUNTIME}"
      "ASAN_OPTIONS=detect_leaks=0:handle_segv=0"
      "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  endif()
endforeach()

# The shared library's exports: the JNI methods as C symbols, the helpers as C++ symbols.
find_program(OV_NM NAMES nm)
if(OV_NM)
  add_test(NAME jni_exports
    COMMAND ${CMAKE_COMMAND} -DNM=${OV_NM} -DLIBRARY=$<TARGET_FILE:ovapi>
            -P ${CMAKE_CURRENT_SOURCE_DIR}/jni/CheckExports.cmake)
endif()
