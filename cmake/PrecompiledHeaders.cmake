# Headers that most source files of a group of targets include, parsed once for
# the group instead of once per file: gtest for the GoogleTest executables,
# QTest and the common Widgets headers for the Qt Test executables and the
# window libraries. Parsing them was a third to a half of the compile time of
# a test file.
#
# The first target of a group compiles the headers, the later ones reuse the
# result. GCC uses a precompiled header only when the macros the header looks
# at are defined as they were when it was built (it warns with -Winvalid-pch
# and parses the header itself otherwise), so a group holds targets built
# alike: the test executables of one folder, or the window libraries.

option(VR_PCH "Precompile the common headers" ON)

set(VR_GTEST_HEADERS <gtest/gtest.h>)
set(VR_WIDGETS_HEADERS
    <QAction> <QComboBox> <QImage> <QLabel> <QLineEdit> <QMenu> <QObject>
    <QPainter> <QPushButton> <QScreen> <QString> <QTimer> <QWidget>)
set(VR_QT_TEST_HEADERS <QTest> ${VR_WIDGETS_HEADERS})

# vr_precompile_headers(TARGET GROUP HEADER...): TARGET includes the HEADERs
# precompiled, built by the group's first target.
function(vr_precompile_headers target group)
    if(NOT VR_PCH)
        return()
    endif()
    # GCC 12 forgets that a precompiled gtest.h is a system header and warns
    # about the dangling else its macros deliberately guard against.
    if("<gtest/gtest.h>" IN_LIST ARGN)
        target_compile_options(${target} PRIVATE -Wno-dangling-else)
    endif()
    get_property(owner GLOBAL PROPERTY VR_PCH_OWNER_${group})
    if(owner)
        target_precompile_headers(${target} REUSE_FROM ${owner})
    else()
        target_precompile_headers(${target} PRIVATE ${ARGN})
        set_property(GLOBAL PROPERTY VR_PCH_OWNER_${group} ${target})
    endif()
endfunction()
