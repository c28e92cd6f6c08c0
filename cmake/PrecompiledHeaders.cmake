# Headers that most source files of a group of targets include, parsed once for
# the group instead of once per file: QTest and the common Widgets headers for
# the Qt Test executables and the window libraries. Measured without ccache on
# 2 cores (CPU seconds, user + system): the Qt Test executables of window/,
# setup/ and history/ took 280 s with them against 298 s without; the
# GoogleTest executables of meter/ and serial/ took 335 s with gtest.h
# precompiled against 300 s without (loading the large precompiled header
# costs more than parsing gtest.h), so those parse it as usual.
#
# The first target of a group compiles the headers, the later ones reuse the
# result. GCC uses a precompiled header only when the macros the header looks
# at are defined as they were when it was built (it warns with -Winvalid-pch
# and parses the header itself otherwise), so a group holds targets built
# alike: the test executables of one folder, or the window libraries.

option(VR_PCH "Precompile the common headers" ON)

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
    get_property(owner GLOBAL PROPERTY VR_PCH_OWNER_${group})
    if(owner)
        target_precompile_headers(${target} REUSE_FROM ${owner})
    else()
        target_precompile_headers(${target} PRIVATE ${ARGN})
        set_property(GLOBAL PROPERTY VR_PCH_OWNER_${group} ${target})
    endif()
endfunction()
