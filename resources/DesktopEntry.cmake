# Run at install time (from resources/CMakeLists.txt): writes the menu entry
# with the launcher's path under the prefix actually installed to, which
# "cmake --install --prefix" and cpack may choose after configuring, and
# installs it. Set before: VR_DESKTOP_IN (the template), VR_DESKTOP_WORK (a
# folder of the build), VR_BINDIR and VR_DATADIR (GNUInstallDirs' relative or
# absolute folders).
foreach(var VR_BINDIR VR_DATADIR)
    if(IS_ABSOLUTE "${${var}}")
        set(full_${var} "${${var}}")
    else()
        set(full_${var} "${CMAKE_INSTALL_PREFIX}/${${var}}")
    endif()
endforeach()
set(VR_LAUNCHER "${full_VR_BINDIR}/vorrim-rozi-launch")

# Exec is a command line: a path with a reserved character is quoted, and
# inside the quotes ", `, $ and \ are escaped, their backslash doubled once
# more by the escapes of the string value; % is written %%.
set(VR_LAUNCHER_EXEC "${VR_LAUNCHER}")
string(REPLACE "%" "%%" VR_LAUNCHER_EXEC "${VR_LAUNCHER_EXEC}")
if(VR_LAUNCHER_EXEC MATCHES "[^A-Za-z0-9_./+%-]")
    string(REPLACE "\\" "\\\\\\\\" VR_LAUNCHER_EXEC "${VR_LAUNCHER_EXEC}")
    foreach(c "\"" "`" "$")
        string(REPLACE "${c}" "\\\\${c}" VR_LAUNCHER_EXEC "${VR_LAUNCHER_EXEC}")
    endforeach()
    set(VR_LAUNCHER_EXEC "\"${VR_LAUNCHER_EXEC}\"")
endif()
# TryExec is a plain string value.
string(REPLACE "\\" "\\\\" VR_LAUNCHER "${VR_LAUNCHER}")

# One work folder per prefix: installs to different prefixes may run at once.
string(MD5 prefix_key "${CMAKE_INSTALL_PREFIX}")
set(entry "${VR_DESKTOP_WORK}/${prefix_key}/vorrim-rozi.desktop")
configure_file("${VR_DESKTOP_IN}" "${entry}" @ONLY)
file(INSTALL DESTINATION "${full_VR_DATADIR}/applications" TYPE FILE FILES "${entry}")
