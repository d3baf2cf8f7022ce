# The postal reader tests read the shared synthetic PNG frames through libpng.
find_package(PNG REQUIRED)
if(TARGET test_postal)
  target_link_libraries(test_postal PRIVATE PNG::PNG)
endif()
