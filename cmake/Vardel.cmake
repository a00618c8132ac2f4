# One folder, one library target: every source, header and form of the folder belongs to it.
# vardel_add_library(<name> SHARED|STATIC [DEPS <targets...>])
function(vardel_add_library name kind)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/*.h
        ${CMAKE_CURRENT_SOURCE_DIR}/*.ui
        ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
    set(compiled ${sources})
    list(FILTER compiled INCLUDE REGEX "\\.cpp$")
    if(NOT compiled)
        # A folder of headers only: its dependents still see its include path and libraries.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
        target_link_libraries(${name} INTERFACE ${ARG_DEPS})
        return()
    endif()
    add_library(${name} ${kind} ${sources})
    if(kind STREQUAL "SHARED")
        # The installation puts every shared library of ours beside the module.
        set_property(GLOBAL APPEND PROPERTY VARDEL_SHARED_LIBRARIES ${name})
    endif()
    set_target_properties(${name} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# Adds dependencies to a library made by vardel_add_library, whatever kind it turned out to be.
function(vardel_link name)
    get_target_property(kind ${name} TYPE)
    if(kind STREQUAL "INTERFACE_LIBRARY")
        target_link_libraries(${name} INTERFACE ${ARGN})
    else()
        target_link_libraries(${name} PUBLIC ${ARGN})
    endif()
endfunction()

# Every tst_*.cpp of the calling folder becomes one QtTest executable run by CTest.
# vardel_add_tests(LABEL <label> LIBS <targets...>)
function(vardel_add_tests)
    cmake_parse_arguments(ARG "" "LABEL" "LIBS" ${ARGN})
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
    foreach(source ${tests})
        get_filename_component(test ${source} NAME_WE)
        add_executable(${test} ${source})
        set_target_properties(${test} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)
        target_link_libraries(${test} PRIVATE Qt6::Test vardel_test_support ${ARG_LIBS})
        # Tables are read and written as XLSX through a library loaded at run time.
        if(TARGET vardel_xlsx)
            add_dependencies(${test} vardel_xlsx)
        endif()
        add_test(NAME ${test} COMMAND ${test})
        set_tests_properties(${test} PROPERTIES
            LABELS "${ARG_LABEL}"
            TIMEOUT 600
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/xdg-runtime;VARDEL_MODULE_PATH=${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/libVNmIcimp.so;VARDEL_BIN_DIR=${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
    endforeach()
endfunction()

# Start-up time: a call from one of our shared libraries to a function of its own is bound when
# the library is linked, not searched for by the dynamic loader in every loaded library.
string(APPEND CMAKE_SHARED_LINKER_FLAGS " -Wl,-O1 -Wl,-Bsymbolic-functions -Wl,--as-needed")
# Inline functions (Qt's templates above all) stay inside each library instead of filling its
# exported symbol table, which the loader searches at every lookup.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fvisibility-inlines-hidden>)
