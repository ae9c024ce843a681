# Install step: writes the application's desktop entry, naming the program
# where this installation puts it. The prefix is the one given to
# cmake --install; DESTDIR, where a package is staged, is not part of it.
#
# Set before: desktop_entry_template, desktop_entry_name, bundle_name,
# icon_name, and bindir and datadir (GNUInstallDirs' folders, absolute or
# under the prefix).

function(installed_path out dir)
    if(IS_ABSOLUTE "${dir}")
        set(${out} "${dir}" PARENT_SCOPE)
    else()
        # A relative prefix is taken from the folder cmake --install runs in.
        get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
        set(${out} "${prefix}/${dir}" PARENT_SCOPE)
    endif()
endfunction()

installed_path(program_dir "${bindir}")
set(program "${program_dir}/Quillmoor")
if(NOT IS_ABSOLUTE "${program}" OR program MATCHES "[\n\r\t]")
    message(FATAL_ERROR "cannot name the program '${program}' in a desktop entry: "
                        "install under an absolute prefix without control characters")
endif()

# TryExec is a plain string: only the backslash is escaped.
string(REPLACE "\\" "\\\\" try_exec "${program}")
# Exec is a command line: a path with a reserved character is quoted, with
# '"', '`', '$' and '\' escaped inside the quotes; '%' is doubled; and then,
# as in every string, each backslash is escaped once more.
set(exec "${program}")
if(exec MATCHES "[] \"'\\\\><~|&;$*?#()`[]")
    string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" exec "${exec}")
    set(exec "\"${exec}\"")
endif()
string(REPLACE "%" "%%" exec "${exec}")
string(REPLACE "\\" "\\\\" exec "${exec}")

installed_path(data_dir "${datadir}")
set(entry "${data_dir}/applications/${desktop_entry_name}")
set(staged_entry "$ENV{DESTDIR}${entry}")
file(READ "${desktop_entry_template}" text)
string(CONFIGURE "${text}" text @ONLY)
message(STATUS "Installing: ${staged_entry}")
file(WRITE "${staged_entry}" "${text}")
file(CHMOD "${staged_entry}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# The manifest lists each file where it is installed, without DESTDIR, as
# CMake lists its own.
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${entry}")
