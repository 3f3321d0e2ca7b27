# The package routes: `cmake --install <build> --prefix P` puts the program directory
# into P/lib/vellora, the launcher into P/bin/vellora and a desktop entry beside them;
# CPack's DEB generator packs the same for /usr.
add_executable(vellora_launcher launcher.cpp)
target_link_libraries(vellora_launcher PRIVATE install_engine)
set_target_properties(vellora_launcher PROPERTIES OUTPUT_NAME vellora-launcher)

# The distribution's stripped copies are the program directory; remove is the
# package manager's job here.
install(DIRECTORY ${VELLORA_DIST_STAGE}/ DESTINATION lib/vellora USE_SOURCE_PERMISSIONS
        PATTERN distribution.inc EXCLUDE PATTERN remove EXCLUDE)
install(PROGRAMS $<TARGET_FILE:vellora_launcher> DESTINATION bin RENAME vellora)
install(FILES ${CMAKE_SOURCE_DIR}/resources/install/vellora.desktop DESTINATION share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/vellora/VELLORA_ICON.png
        DESTINATION share/icons/hicolor/32x32/apps RENAME vellora.png)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vellora)
set(CPACK_PACKAGE_VERSION 1.4d)
set(CPACK_PACKAGE_CONTACT "Vellora Team <vellora@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop front end for PGP 2.x")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS xdg-utils)
set(CPACK_STRIP_FILES ON)
include(CPack)
