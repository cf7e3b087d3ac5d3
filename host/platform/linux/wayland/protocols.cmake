# Client code of the Wayland protocols the shell speaks beyond GTK's own,
# generated with wayland-scanner into the build tree.
pkg_check_modules(WAYLAND_CLIENT REQUIRED IMPORTED_TARGET wayland-client)
pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
pkg_get_variable(WAYLAND_SCANNER wayland-scanner wayland_scanner)
find_path(PLASMA_WAYLAND_PROTOCOLS_DIR idle.xml
  PATHS /usr/share/plasma-wayland-protocols /usr/local/share/plasma-wayland-protocols REQUIRED NO_DEFAULT_PATH)

set(BRINDLOW_WAYLAND_PROTOCOLS
  "relative-pointer-unstable-v1=${WAYLAND_PROTOCOLS_DIR}/unstable/relative-pointer/relative-pointer-unstable-v1.xml"
  "xdg-output-unstable-v1=${WAYLAND_PROTOCOLS_DIR}/unstable/xdg-output/xdg-output-unstable-v1.xml"
  "ext-idle-notify-v1=${WAYLAND_PROTOCOLS_DIR}/staging/ext-idle-notify/ext-idle-notify-v1.xml"
  "kde-idle=${PLASMA_WAYLAND_PROTOCOLS_DIR}/idle.xml"
  "wlr-foreign-toplevel-management-unstable-v1=${CMAKE_CURRENT_LIST_DIR}/protocols/wlr-foreign-toplevel-management-unstable-v1.xml")

set(generated_dir "${CMAKE_CURRENT_BINARY_DIR}/wayland-protocols")
set(generated_sources)
foreach(entry IN LISTS BRINDLOW_WAYLAND_PROTOCOLS)
  string(REPLACE "=" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 xml)
  add_custom_command(
    OUTPUT "${generated_dir}/${name}-client-protocol.h" "${generated_dir}/${name}-protocol.c"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${generated_dir}"
    COMMAND "${WAYLAND_SCANNER}" client-header "${xml}" "${generated_dir}/${name}-client-protocol.h"
    COMMAND "${WAYLAND_SCANNER}" private-code "${xml}" "${generated_dir}/${name}-protocol.c"
    DEPENDS "${xml}"
    VERBATIM)
  list(APPEND generated_sources "${generated_dir}/${name}-client-protocol.h" "${generated_dir}/${name}-protocol.c")
endforeach()

add_library(brindlow_wayland_protocols STATIC ${generated_sources})
target_include_directories(brindlow_wayland_protocols PUBLIC "${generated_dir}")
target_link_libraries(brindlow_wayland_protocols PUBLIC PkgConfig::WAYLAND_CLIENT)
# Generated code: not ours to keep warning-free.
target_compile_options(brindlow_wayland_protocols PRIVATE -w)
