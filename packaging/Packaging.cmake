# The licence, the software-centre listing and the man page, and the Debian
# package that "cpack -G DEB" makes in the build folder from the install rules.
# Only the program, the logger and their resources have install rules, so the
# package holds no test program or tool whatever BUILD_TESTING says.

set(vr_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/vorrim-rozi)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${vr_doc_dir} RENAME copyright)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/io.github.vorrimrozi.VorrimRozi.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The man page and the changelog are installed compressed, as Debian keeps
# them (gzip -n: no name or time stamp, so every build gives the same bytes);
# plain where there is no gzip.
find_program(VR_GZIP gzip)
function(vr_compressed file result)
    set(${result} ${file} PARENT_SCOPE)
    if(VR_GZIP)
        execute_process(COMMAND ${VR_GZIP} -9nc ${file} OUTPUT_FILE ${file}.gz
                        RESULT_VARIABLE status)
        if(status EQUAL 0)
            set(${result} ${file}.gz PARENT_SCOPE)
        endif()
    endif()
endfunction()

# The man page shows the version. It describes the menu entry's launcher too,
# which gets a link to it (Debian prefers a link to a .so request).
configure_file(${CMAKE_CURRENT_LIST_DIR}/vorrim-rozi.1.in ${PROJECT_BINARY_DIR}/packaging/vorrim-rozi.1
               @ONLY)
vr_compressed(${PROJECT_BINARY_DIR}/packaging/vorrim-rozi.1 vr_man_page)
get_filename_component(vr_man_name ${vr_man_page} NAME)
string(REPLACE "vorrim-rozi." "vorrim-rozi-launch." vr_launch_man_name ${vr_man_name})
file(CREATE_LINK ${vr_man_name} ${PROJECT_BINARY_DIR}/packaging/${vr_launch_man_name} SYMBOLIC)
install(FILES ${vr_man_page} ${PROJECT_BINARY_DIR}/packaging/${vr_launch_man_name}
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The logger's own page.
configure_file(${CMAKE_CURRENT_LIST_DIR}/vorrim-rozi-log.1.in
               ${PROJECT_BINARY_DIR}/packaging/vorrim-rozi-log.1 @ONLY)
vr_compressed(${PROJECT_BINARY_DIR}/packaging/vorrim-rozi-log.1 vr_log_man_page)
install(FILES ${vr_log_man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The Debian changelog of the package (a native one: its version has no Debian
# revision), kept by hand: its newest entry is the project version (the
# package test compares them).
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog ${PROJECT_BINARY_DIR}/packaging/changelog COPYONLY)
vr_compressed(${PROJECT_BINARY_DIR}/packaging/changelog vr_changelog)
install(FILES ${vr_changelog} DESTINATION ${vr_doc_dir})

# The Debian package. Its dependencies come from dpkg-shlibdeps (package
# dpkg-dev), which reads the libraries the program links; the Wayland platform
# plugin is a separate package, recommended: the program does without it under
# X11 and XWayland, but a Wayland session without XWayland needs it.
#
# cpack (and "make install") package what is built and build nothing first, as
# "cmake --install" does: otherwise packing after building the program alone
# would first build every test program.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
# The project's address, which the README names.
set(VR_DEB_MAINTAINER "The Vorrim-Rozi developers <maintainers@vorrim-rozi.org>"
    CACHE STRING "Maintainer field of the Debian package: Name <e-mail>")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorrim-rozi)
set(CPACK_PACKAGE_VENDOR "The Vorrim-Rozi developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "analog S-meter for a software-defined radio")
# The long description as Debian shows it, in lines of under 80 characters.
set(CPACK_PACKAGE_DESCRIPTION [=[
Vorrim-Rozi shows the signal strength of receiver 1 or 2 of a
software-defined radio on an analog meter: a small, borderless window that
stays on top, with a needle over a meter face. It polls the SDR console
program's CAT interface over a serial port or TCP, Hamlib's rigctld, or
gqrx's remote control, and turns each reply into a level in dBm. Two copies
can run side by side, one per receiver.

A calibration in dB, set from a known level, corrects the reading (and
turns gqrx's dBFS into dBm). Peak hold marks the highest level shown
lately. The history window charts the last hour and day, with minimum,
mean and maximum, and compares two antennas marked A and B. The levels can
be recorded as CSV rows, and vorrim-rozi-log records them with no display,
for a machine beside the radio.]=])
# The package installs where the build says it will (CMAKE_INSTALL_PREFIX), so
# the paths built into the program and the menu entry hold in it too; a
# package for Debian is configured with -DCMAKE_INSTALL_PREFIX=/usr.
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VR_DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
include(CPack)
