# Writes the installer's two file lists from a staged install tree:
#   cmake -DSTAGE=<tree> -DOUT=<folder> -P file_lists.cmake
# install_files.nsh  SetOutPath + File for every file of the tree
# uninstall_files.nsh  Delete for every file, then RMDir for every folder, deepest first
# installed_files.nsh  ${VRNT_INSTALLED_FILE} "<path>" for every file: the includer defines what is
#                      done with each (installer.nsi checks that none is in use, or left behind)
# Paths inside the tree are written with backslashes for the target and forward slashes for the
# source, which is what makensis on Linux reads.
if(NOT IS_DIRECTORY "${STAGE}")
    message(FATAL_ERROR "no staged install tree at '${STAGE}'")
endif()

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${STAGE}" "${STAGE}/*")
list(SORT files)
if(NOT files)
    message(FATAL_ERROR "the staged install tree '${STAGE}' is empty")
endif()

set(install "")
set(uninstall "")
set(installed "")
set(folders "")
set(current_folder "<none>")
foreach(file IN LISTS files)
    if(file MATCHES "[\"$`]")
        message(FATAL_ERROR "a file name the installer cannot quote: '${file}'")
    endif()
    get_filename_component(folder "${file}" DIRECTORY)
    string(REPLACE "/" "\\" target_file "${file}")
    if(NOT folder STREQUAL current_folder)
        set(current_folder "${folder}")
        if(folder STREQUAL "")
            string(APPEND install "SetOutPath \"$INSTDIR\"\n")
        else()
            string(REPLACE "/" "\\" target_folder "${folder}")
            string(APPEND install "SetOutPath \"$INSTDIR\\${target_folder}\"\n")
        endif()
    endif()
    string(APPEND install "File \"${STAGE}/${file}\"\n")
    string(APPEND uninstall "Delete \"$INSTDIR\\${target_file}\"\n")
    string(APPEND installed "\${VRNT_INSTALLED_FILE} \"$INSTDIR\\${target_file}\"\n")
    # Every folder on the way up, so that nested empty parents go as well.
    while(NOT folder STREQUAL "")
        list(APPEND folders "${folder}")
        get_filename_component(folder "${folder}" DIRECTORY)
    endwhile()
endforeach()

list(REMOVE_DUPLICATES folders)
# Deepest first: a longer path sorts after its parent, so the reverse order removes children first.
list(SORT folders)
list(REVERSE folders)
foreach(folder IN LISTS folders)
    string(REPLACE "/" "\\" target_folder "${folder}")
    string(APPEND uninstall "RMDir \"$INSTDIR\\${target_folder}\"\n")
endforeach()

file(WRITE "${OUT}/install_files.nsh" "${install}")
file(WRITE "${OUT}/uninstall_files.nsh" "${uninstall}")
file(WRITE "${OUT}/installed_files.nsh" "${installed}")
