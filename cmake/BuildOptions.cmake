# The project's compiler options as targets to link, not as flags set for the
# whole tree: every target of ours links quillmoor_warnings and
# quillmoor_sanitizers, so that one built for the build itself can leave the
# sanitizers out. QUILLMOOR_SANITIZE, QUILLMOOR_THREAD_SANITIZER and
# QUILLMOOR_FUZZ (set by the presets) choose what quillmoor_sanitizers carries.

add_library(quillmoor_warnings INTERFACE)
target_compile_options(quillmoor_warnings INTERFACE -Wall -Wextra)

add_library(quillmoor_sanitizers INTERFACE)
if(QUILLMOOR_SANITIZE)
    target_compile_options(quillmoor_sanitizers INTERFACE
        -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(quillmoor_sanitizers INTERFACE -fsanitize=address,undefined)
endif()
if(QUILLMOOR_THREAD_SANITIZER)
    target_compile_options(quillmoor_sanitizers INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(quillmoor_sanitizers INTERFACE -fsanitize=thread)
endif()
if(QUILLMOOR_FUZZ)
    # libFuzzer's coverage hooks everywhere; the fuzz targets alone link its
    # driver (-fsanitize=fuzzer).
    target_compile_options(quillmoor_sanitizers INTERFACE
        -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
    target_link_options(quillmoor_sanitizers INTERFACE -fsanitize=address,undefined)
endif()

# Fails the configuration when a target compiled from our sources does not
# link the options above, since it would build without the warnings, or
# without the sanitizers in a build that is meant to have them. A program
# the build runs sets QUILLMOOR_BUILD_TOOL, and takes the warnings only.
function(quillmoor_check_build_options)
    set(missing)
    set(folders ${PROJECT_SOURCE_DIR})
    while(folders)
        list(POP_FRONT folders folder)
        get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
        list(APPEND folders ${subfolders})
        get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
            get_target_property(type ${target} TYPE)
            if(NOT type MATCHES "^(EXECUTABLE|(STATIC|SHARED|MODULE|OBJECT)_LIBRARY)$")
                continue()
            endif()
            get_target_property(links ${target} LINK_LIBRARIES)
            get_target_property(tool ${target} QUILLMOOR_BUILD_TOOL)
            set(wanted quillmoor_warnings)
            if(NOT tool)
                list(APPEND wanted quillmoor_sanitizers)
            endif()
            foreach(options IN LISTS wanted)
                if(NOT options IN_LIST links)
                    list(APPEND missing "${target} (${options})")
                endif()
            endforeach()
        endforeach()
    endwhile()
    if(missing)
        list(JOIN missing ", " missing)
        message(FATAL_ERROR "These targets do not link the project's options: ${missing}")
    endif()
endfunction()
