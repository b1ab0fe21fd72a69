# wxWidgets for the GUI libraries and programs. CMake 3.25's FindwxWidgets gives variables only; QeWx wraps
# them in one interface target, and QeWxPch precompiles the toolkit's headers once for every GUI target
# (qe_library(... GUI) reuses it), since the wx headers dominate the compile time of GUI sources.
find_package(wxWidgets 3.2 REQUIRED COMPONENTS core base adv aui html propgrid)
find_package(PkgConfig REQUIRED)
pkg_check_modules(QE_CAIRO REQUIRED IMPORTED_TARGET cairo)

add_library(QeWx INTERFACE)
target_include_directories(QeWx SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(QeWx INTERFACE ${wxWidgets_DEFINITIONS} $<$<CONFIG:Debug>:${wxWidgets_DEFINITIONS_DEBUG}>)
target_compile_options(QeWx INTERFACE ${wxWidgets_CXX_FLAGS})
target_link_libraries(QeWx INTERFACE ${wxWidgets_LIBRARIES} PkgConfig::QE_CAIRO)

set(QE_WX_PCH_HEADERS <wx/wx.h> <wx/clipbrd.h> <wx/dnd.h> <wx/dcgraph.h> <wx/graphics.h> <wx/notebook.h>
                      <wx/listctrl.h> <wx/dirdlg.h> <wx/print.h> <wx/utils.h> <wx/evtloop.h>
    CACHE STRING "Headers precompiled for every GUI source (empty: no precompiled headers)")
if(QE_WX_PCH_HEADERS)
    # Shared libraries and executables compile alike only when both are position-independent the same way:
    # the PCH holder is an object library (-fPIC) for libraries and an executable-side twin (-fPIE) for tests.
    # Written only when the text changes: a rewritten source would rebuild the precompiled headers and every
    # GUI object on each configure.
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/qe_wx_pch.cpp CONTENT "// precompiled wx headers\n")
    add_library(QeWxPch OBJECT ${CMAKE_BINARY_DIR}/qe_wx_pch.cpp)
    target_link_libraries(QeWxPch PUBLIC QeWx)
    target_precompile_headers(QeWxPch PRIVATE ${QE_WX_PCH_HEADERS})
    qe_warnings(QeWxPch)
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/qe_wx_pch_main.cpp CONTENT "int main() { return 0; }\n")
    add_executable(QeWxPchExe ${CMAKE_BINARY_DIR}/qe_wx_pch_main.cpp)
    target_link_libraries(QeWxPchExe PRIVATE QeWx)
    target_precompile_headers(QeWxPchExe PRIVATE ${QE_WX_PCH_HEADERS})
    qe_warnings(QeWxPchExe)
endif()
