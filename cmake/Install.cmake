# Desktop integration of the installed tree: a menu entry and the viewer's own icon.
# (The program, its libraries and Data/ install from their own folders.)

set(PV_ICON_DIR ${CMAKE_BINARY_DIR}/share/icons/hicolor)
set(PV_ICON_FILES)
foreach(size 16 32)
  set(icon ${PV_ICON_DIR}/${size}x${size}/apps/viewer.png)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PV_ICON_DIR}/${size}x${size}/apps
    COMMAND make_icon_png ${icon} ${size}
    DEPENDS make_icon_png
    COMMENT "Rendering the viewer icon at ${size}x${size}")
  list(APPEND PV_ICON_FILES ${icon})
  install(FILES ${icon} DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(viewer_icons ALL DEPENDS ${PV_ICON_FILES})

# The entry names the program by its absolute path, so it is written at install time,
# when the prefix (cmake --install --prefix DIR) is known.
install(CODE "
  set(PV_INSTALLED_BIN \"\${CMAKE_INSTALL_PREFIX}/bin\")
  set(PV_INSTALLED_VIEWER \"\${PV_INSTALLED_BIN}/viewer\")
  configure_file(\"${PROJECT_SOURCE_DIR}/share/viewer.desktop.in\"
                 \"${CMAKE_BINARY_DIR}/share/applications/viewer.desktop\" @ONLY)
  file(INSTALL \"${CMAKE_BINARY_DIR}/share/applications/viewer.desktop\"
       DESTINATION \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/applications\")
")
