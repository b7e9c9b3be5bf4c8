# Shared build settings and helpers for every target of the project.

find_package(PkgConfig REQUIRED)
find_package(GTest REQUIRED)

# Include root and warnings. Only programs that must run without the sanitizers link this alone.
add_library(QuellrunPlain INTERFACE)
target_include_directories(QuellrunPlain INTERFACE ${CMAKE_SOURCE_DIR}/src)
target_compile_options(QuellrunPlain INTERFACE -Wall -Wextra -Wno-missing-field-initializers)
if(QUELLRUN_WERROR)
    target_compile_options(QuellrunPlain INTERFACE -Werror)
endif()

# Every other target links this: the above and the sanitizers.
add_library(QuellrunBase INTERFACE)
target_link_libraries(QuellrunBase INTERFACE QuellrunPlain)
if(QUELLRUN_FUZZ)
    # Coverage for libFuzzer in every library, so the search sees inside the readers.
    target_compile_options(QuellrunBase INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined -g)
    target_link_options(QuellrunBase INTERFACE -fsanitize=address,undefined)
elseif(QUELLRUN_SANITIZE)
    target_compile_options(QuellrunBase INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(QuellrunBase INTERFACE -fsanitize=address,undefined)
endif()

# quellrun_layer(<library> <layer-var> <folder-var>)
# The library's layer (its index in QUELLRUN_LAYERS, the top CMakeLists.txt) and its folder of
# src/; the layer is empty for a target that is not one of the layered libraries.
function(quellrun_layer library layerVar folderVar)
    set(index 0)
    foreach(layer ${QUELLRUN_LAYERS})
        string(REPLACE " " ";" entries "${layer}")
        foreach(entry ${entries})
            string(REPLACE "=" ";" parts "${entry}")
            list(GET parts 0 entryName)
            if(entryName STREQUAL library)
                list(GET parts 1 folder)
                set(${layerVar} ${index} PARENT_SCOPE)
                set(${folderVar} ${folder} PARENT_SCOPE)
                return()
            endif()
        endforeach()
        math(EXPR index "${index} + 1")
    endforeach()
    set(${layerVar} "" PARENT_SCOPE)
    set(${folderVar} "" PARENT_SCOPE)
endfunction()

# quellrun_library(<name> [DEPS <targets...>] [PRIVATE_DEPS <targets...>])
# A static library of every .cpp of its folder, as its entry in QUELLRUN_LAYERS names it. Every
# layered library among the dependencies must stand in a lower layer.
function(quellrun_library name)
    cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
    quellrun_layer(${name} layer folder)
    if(layer STREQUAL "")
        message(FATAL_ERROR "${name} is not in QUELLRUN_LAYERS (top CMakeLists.txt): give it its layer there")
    endif()
    foreach(dep ${ARG_DEPS} ${ARG_PRIVATE_DEPS})
        quellrun_layer(${dep} depLayer depFolder)
        if(NOT depLayer STREQUAL "" AND NOT depLayer LESS layer)
            message(FATAL_ERROR "${name} depends on ${dep}, which is not in a layer below it (QUELLRUN_LAYERS)")
        endif()
    endforeach()

    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
    if(NOT sources)
        # Headers only so far.
        add_library(${name} INTERFACE)
        target_link_libraries(${name} INTERFACE QuellrunBase ${ARG_DEPS})
        return()
    endif()
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC QuellrunBase ${ARG_DEPS})
    if(ARG_PRIVATE_DEPS)
        target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_DEPS})
    endif()
endfunction()

# quellrun_tests([GL] LIBS <targets...> [ENV <VAR=value...>])
# One test executable per *Test.cpp in the calling directory, named after the file,
# each registered with CTest under that name.
# GL: the tests open OpenGL windows. They run on SDL's offscreen driver (Mesa's software
# renderer, no display needed); under the sanitizers their leak check is off, because SDL's
# offscreen driver and Mesa leak small blocks for every context from a library unloaded at
# exit, which no suppression can name. Address and undefined-behaviour checks stay on.
function(quellrun_tests)
    cmake_parse_arguments(ARG "GL" "" "LIBS;ENV" ${ARGN})
    if(ARG_GL)
        list(APPEND ARG_ENV SDL_VIDEODRIVER=offscreen)
        if(QUELLRUN_SANITIZE)
            list(APPEND ARG_ENV ASAN_OPTIONS=detect_leaks=0)
        endif()
    endif()
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
    foreach(source ${tests})
        get_filename_component(name ${source} NAME_WE)
        add_executable(${name} ${source})
        target_link_libraries(${name} PRIVATE QuellrunBase ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
        # Shared test helpers are included as "Support/TempDir.h".
        target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
        target_compile_definitions(${name} PRIVATE
            QUELLRUN_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
            QUELLRUN_BINARY_DIR="${CMAKE_BINARY_DIR}")
        add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
        set_tests_properties(${name} PROPERTIES TIMEOUT 300)
        if(ARG_ENV)
            set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ARG_ENV}")
        endif()
    endforeach()
endfunction()

# Adds every subdirectory of the calling directory that has a CMakeLists.txt.
function(quellrun_add_subdirectories)
    file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT children)
    foreach(child ${children})
        if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()

# quellrun_fuzz_target(<name> LIBS <targets...>)
# <name>.cpp in the calling directory defines LLVMFuzzerTestOneInput. Its seeds live in
# corpus/<name>/ and the inputs of faults already mended in repro/<name>/.
# Normal build: the target is linked with a replay main and CTest runs <name>Replay over every
# seed and reproducer once, so a mended fault stays mended. QUELLRUN_FUZZ build (clang): the
# target is a libFuzzer program; scripts/fuzz runs the search.
function(quellrun_fuzz_target name)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    set(source ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp)
    if(QUELLRUN_FUZZ)
        add_executable(${name} ${source})
        target_link_libraries(${name} PRIVATE QuellrunBase ${ARG_LIBS})
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
        # Targets share the tests' helpers ("Support/TempDir.h") in both builds.
        target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
        return()
    endif()
    add_executable(${name} ${source} ${CMAKE_CURRENT_SOURCE_DIR}/ReplayMain.cpp)
    target_link_libraries(${name} PRIVATE QuellrunBase ${ARG_LIBS})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    add_test(NAME ${name}Replay
        COMMAND ${name} ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name} ${CMAKE_CURRENT_SOURCE_DIR}/repro/${name}
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${name}Replay PROPERTIES TIMEOUT 300 LABELS fuzz)
endfunction()
