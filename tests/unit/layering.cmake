# Services, crypto, platform, history and QR payload code (vrnt_core) know no widget and no
# picture: they hand data and results to the screens, which alone show them. vrnt_core links neither
# Qt Gui nor Qt Widgets, so such an include already fails to compile there; two tests guard the
# split besides:
#   layering_no_widgets_below_screens  no file under app/services, app/crypto, app/platform,
#       app/history or app/qr includes a Qt Widgets or Qt Gui header, or one from app/ui,
#       app/screens, the root application (varnet_app, root_route) or the engine's seam
#   layering_core_tests_link_no_gui  the test programs of the core link neither Qt Gui nor Qt
#       Widgets nor a GUI library, directly or through a library they link
#
# Included by tests/CMakeLists.txt it adds the tests; run with -P it is one of the checks, named by
# CHECK.
if(NOT CMAKE_SCRIPT_MODE_FILE)
    # The libraries `target` links, directly or through the interfaces of the targets it links.
    function(vrnt_link_closure target out)
        set(seen)
        set(todo ${target})
        while(todo)
            list(POP_FRONT todo item)
            string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
            if(item MATCHES "\\$<" OR item IN_LIST seen)
                continue()
            endif()
            list(APPEND seen ${item})
            if(NOT TARGET ${item})
                continue()
            endif()
            get_target_property(type ${item} TYPE)
            get_target_property(libs ${item} INTERFACE_LINK_LIBRARIES)
            if(libs)
                list(APPEND todo ${libs})
            endif()
            get_target_property(imported ${item} IMPORTED)
            if(NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
                get_target_property(libs ${item} LINK_LIBRARIES)
                if(libs)
                    list(APPEND todo ${libs})
                endif()
            endif()
        endwhile()
        list(REMOVE_ITEM seen ${target})
        set(${out} ${seen} PARENT_SCOPE)
    endfunction()

    # Every class header the two modules install, by name (QWidget, QLabel, QImage, QPixmap...).
    set(gui_headers QtWidgets QtGui)
    foreach(module Widgets Gui)
        get_target_property(module_dirs Qt6::${module} INTERFACE_INCLUDE_DIRECTORIES)
        foreach(dir ${module_dirs})
            if(dir MATCHES "Qt${module}$" AND IS_DIRECTORY "${dir}")
                file(GLOB names RELATIVE "${dir}" "${dir}/Q*")
                list(FILTER names INCLUDE REGEX "^Q[A-Za-z0-9]+$")
                list(APPEND gui_headers ${names})
            endif()
        endforeach()
    endforeach()
    list(LENGTH gui_headers count)
    if(count LESS 100)
        message(WARNING "layering: Qt Widgets' and Qt Gui's class headers not found; checking a short list only")
        list(APPEND gui_headers QWidget QApplication QDialog QLabel QPushButton QMessageBox QLayout
            QImage QPixmap QIcon QColor QFont QPainter QGuiApplication QClipboard)
    endif()
    list(JOIN gui_headers "|" gui_pattern)
    add_test(NAME layering_no_widgets_below_screens
        COMMAND ${CMAKE_COMMAND} -DCHECK=includes -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
                "-DGUI_HEADERS=${gui_pattern}" -P ${CMAKE_CURRENT_LIST_FILE})
    set_tests_properties(layering_no_widgets_below_screens PROPERTIES LABELS unit TIMEOUT 60)

    # Everything each test of the core links, followed through the targets' interfaces (CMake has
    # no expression for that closure; the programs' DT_NEEDED would not do either, since the linker
    # drops unused libraries).
    set(links)
    foreach(test ${VRNT_CORE_TESTS})
        vrnt_link_closure(${test} closure)
        list(TRANSFORM closure PREPEND "${test}=")
        list(APPEND links ${closure})
    endforeach()
    list(JOIN links "|" links)
    add_test(NAME layering_core_tests_link_no_gui
        COMMAND ${CMAKE_COMMAND} -DCHECK=links "-DLINKS=${links}" -P ${CMAKE_CURRENT_LIST_FILE})
    set_tests_properties(layering_core_tests_link_no_gui PROPERTIES LABELS unit TIMEOUT 60)
    return()
endif()

cmake_minimum_required(VERSION 3.25)

if(CHECK STREQUAL "links")
    string(REPLACE "|" ";" links "${LINKS}")
    set(offences "")
    set(programs)
    foreach(entry ${links})
        string(REGEX REPLACE "=.*$" "" program "${entry}")
        string(REGEX REPLACE "^[^=]*=" "" library "${entry}")
        list(APPEND programs ${program})
        if(library MATCHES "^(Qt[0-9]*::(Gui|Widgets|OpenGL|Multimedia)|vrnt_gui|vrnt_testgui|vrnt_engine|PkgConfig::(QRENCODE|ZBAR))$")
            string(APPEND offences "  ${program}: ${library}\n")
        endif()
    endforeach()
    if(offences)
        message(FATAL_ERROR "Tests of the core linked with the GUI:\n${offences}")
    endif()
    list(REMOVE_DUPLICATES programs)
    list(LENGTH programs count)
    message(STATUS "${count} tests of the core link no Qt Gui, Qt Widgets or GUI library")
    return()
endif()

string(REPLACE "|" ";" gui_headers "${GUI_HEADERS}")
set(offences "")
foreach(layer services crypto platform history qr)
    file(GLOB_RECURSE files "${SOURCE_DIR}/app/${layer}/*.h" "${SOURCE_DIR}/app/${layer}/*.cpp")
    foreach(file ${files})
        file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
        foreach(line ${includes})
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*$" "\\1" header "${line}")
            string(REGEX REPLACE "^Qt(Widgets|Gui)/" "" name "${header}")
            string(REGEX REPLACE "\\.h$" "" stem "${name}")
            set(bad FALSE)
            if(header MATCHES "^app/(ui|screens|win_engine)/"
               OR header MATCHES "^app/(varnet_app|root_route)" OR header MATCHES "^engine/")
                set(bad TRUE)
            elseif(header MATCHES "^Qt(Widgets|Gui)/" OR stem IN_LIST gui_headers)
                set(bad TRUE)
            endif()
            if(bad)
                file(RELATIVE_PATH where "${SOURCE_DIR}" "${file}")
                string(APPEND offences "  ${where}: #include ${header}\n")
            endif()
        endforeach()
    endforeach()
endforeach()
if(offences)
    message(FATAL_ERROR "GUI headers below the screens:\n${offences}")
endif()
message(STATUS "no GUI header under app/services, app/crypto, app/platform, app/history or app/qr")
