# The postal reader tests read the shared synthetic PNG frames through libpng when it is
# there; without it those frames are skipped.
find_package(PNG)
if(TARGET test_postal AND PNG_FOUND)
  target_link_libraries(test_postal PRIVATE PNG::PNG)
  target_compile_definitions(test_postal PRIVATE OV_HAVE_PNG=1)
endif()
