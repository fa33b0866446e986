# Finds JUCE. By default it uses Debian's juce-modules-source (7.0.5), copied into the
# build folder with the patches in cmake/patches applied, so the system files stay
# untouched. TAVI_JUCE_DIR may name another JUCE source tree instead (used as is).

set(TAVI_JUCE_DIR "" CACHE PATH "Use this JUCE source tree instead of Debian's patched modules")

if(TAVI_JUCE_DIR)
    add_subdirectory("${TAVI_JUCE_DIR}" "${CMAKE_BINARY_DIR}/juce-external" EXCLUDE_FROM_ALL)
    return()
endif()

set(_juce_system_config "/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/cmake/JUCE-7.0.5")
if(NOT EXISTS "${_juce_system_config}/JUCEConfig.cmake")
    file(GLOB _juce_system_config "/usr/lib/*/cmake/JUCE-7.0.5")
endif()
set(_juce_system_modules "/usr/share/juce/modules")

if(NOT EXISTS "${_juce_system_config}/JUCEConfig.cmake" OR NOT EXISTS "${_juce_system_modules}")
    message(FATAL_ERROR "JUCE 7.0.5 not found: install Debian's juce-modules-source "
                        "(scripts/install-deps.sh) or set TAVI_JUCE_DIR to a JUCE tree.")
endif()

set(_juce_copy "${CMAKE_BINARY_DIR}/juce")
file(GLOB_RECURSE _juce_patches CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/cmake/patches/*.patch")
set(_juce_stamp_text "${_juce_system_config};${_juce_system_modules}")
foreach(_p IN LISTS _juce_patches)
    file(SHA256 "${_p}" _h)
    string(APPEND _juce_stamp_text ";${_h}")
endforeach()

set(_juce_stamp "${_juce_copy}/stamp.txt")
set(_old_stamp "")
if(EXISTS "${_juce_stamp}")
    file(READ "${_juce_stamp}" _old_stamp)
endif()

if(NOT _old_stamp STREQUAL _juce_stamp_text)
    message(STATUS "Preparing a patched copy of JUCE in ${_juce_copy}")
    file(REMOVE_RECURSE "${_juce_copy}")
    file(MAKE_DIRECTORY "${_juce_copy}/cmake")
    file(COPY "${_juce_system_modules}" DESTINATION "${_juce_copy}")
    file(COPY "${_juce_system_config}" DESTINATION "${_juce_copy}/cmake")
    get_filename_component(_config_name "${_juce_system_config}" NAME)
    set(_config_copy "${_juce_copy}/cmake/${_config_name}")

    # Point the copied package at the copied modules and support scripts.
    foreach(_f JUCEConfig.cmake)
        file(READ "${_config_copy}/${_f}" _text)
        string(REPLACE "${_juce_system_modules}" "${_juce_copy}/modules" _text "${_text}")
        string(REPLACE "${_juce_system_config}" "${_config_copy}" _text "${_text}")
        file(WRITE "${_config_copy}/${_f}" "${_text}")
    endforeach()

    find_program(TAVI_PATCH patch REQUIRED)
    foreach(_p IN LISTS _juce_patches)
        execute_process(COMMAND "${TAVI_PATCH}" -p1 --forward --input "${_p}"
                        WORKING_DIRECTORY "${_juce_copy}"
                        RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
        if(NOT _rc EQUAL 0)
            message(FATAL_ERROR "Applying ${_p} to JUCE failed:\n${_out}")
        endif()
    endforeach()
    file(WRITE "${_juce_stamp}" "${_juce_stamp_text}")
endif()

get_filename_component(_config_name "${_juce_system_config}" NAME)
find_package(JUCE 7.0.5 CONFIG REQUIRED PATHS "${_juce_copy}/cmake/${_config_name}" NO_DEFAULT_PATH)
