# Builds of the same commit give the same bytes, whatever folder they run in and whenever they run:
# no build path reaches the objects, the debug information or the generated sources, resources
# carry no file times, and Windows programs carry no link time stamp. Dates that tools write
# (packages, archives) come from SOURCE_DATE_EPOCH, which the release scripts set to the commit's
# time. scripts/check-reproducible builds twice and compares.
add_compile_options("-ffile-prefix-map=${CMAKE_BINARY_DIR}=build" "-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.")
# rcc's newer formats store each resource's modification time; the first one stores none and
# QResource reads it all the same.
set(CMAKE_AUTORCC_OPTIONS --format-version 1)
if(WIN32)
    add_link_options(LINKER:--no-insert-timestamp)
endif()
