# The Windows module's camera: Qt Multimedia linked into vrnt_gui (a static Qt cannot be loaded a
# second time from a DLL of its own), with the Media Foundation back end, camera_multimedia.cpp's
# logic as on Linux, and camera_win.cpp in front of it.
#
# Media Foundation is missing from the editions of Windows without the Media Feature Pack ("N"),
# so no program may import it at load time: its DLLs are delay-loaded (cmake/DelayLoad.cmake) in
# every program that links vrnt_gui, and camera_win.cpp loads them before the first call.
# tests/wine/camera.cmake checks that neither vrnt_wallet.exe nor data\app.so imports one.
include(DelayLoad)
set(VRNT_MEDIA_FOUNDATION_DLLS mf mfplat mfreadwrite evr)
set(delay_dir ${CMAKE_CURRENT_BINARY_DIR}/delay_load)
vrnt_delay_load(vrnt_media_foundation_delay_load ${delay_dir} ${VRNT_MEDIA_FOUNDATION_DLLS})

target_sources(vrnt_gui PRIVATE ${CAMERA_PLUGIN_SOURCES})
target_include_directories(vrnt_gui PRIVATE ${delay_dir})
target_link_libraries(vrnt_gui PUBLIC Qt6::Multimedia Qt6::QWindowsMediaPlugin)
add_dependencies(vrnt_gui vrnt_media_foundation_delay_load)
# The media plug-in names the DLLs' import libraries plainly (-lmf ...), and -l looks in the
# delay-load folder first; Qt's FindWMF names some by the path of the ordinary ones, which become
# plain names here. It also names mfcore, whose import library lists most of mf.dll's functions as
# well: first on the line, it would take them, and mfcore.dll is neither in every Windows (wine has
# none) nor delay-loaded. mf comes first without it.
target_link_directories(vrnt_gui BEFORE INTERFACE ${delay_dir})
get_target_property(wmf_libraries WMF::WMF INTERFACE_LINK_LIBRARIES)
foreach(dll ${VRNT_MEDIA_FOUNDATION_DLLS})
    list(TRANSFORM wmf_libraries REPLACE "^.*/lib${dll}\\.a$" "${dll}")
endforeach()
list(FILTER wmf_libraries EXCLUDE REGEX "/libmfcore\\.a$")
set_property(TARGET WMF::WMF PROPERTY INTERFACE_LINK_LIBRARIES ${wmf_libraries})
