# Embeds the application's assets as Qt resources, each in the target that reads it:
#   :/fonts/...   the fonts made by scripts/fonts/build-fonts (never committed): varnok_services
#                 (AppFonts, the documents' fonts)
#   :/env/.env    the deployment's environment file (see assets/.env.example): varnok_base
#   :/logo/logo.svg                                     varnok_ui (AppLogo)
#   :/theme/...   marks the style sheets draw:          varnok_ui
# On a static library Qt makes each resource an object library that every executable
# linking the target pulls in, so no Q_INIT_RESOURCE is needed.
set(VARNOK_ASSETS_DIR ${CMAKE_CURRENT_LIST_DIR})
set(VARNOK_FONTS_DIR ${VARNOK_ASSETS_DIR}/fonts/generated)

set(VARNOK_FONT_FILES
  PlusJakartaSans-Regular.ttf PlusJakartaSans-Italic.ttf PlusJakartaSans-Medium.ttf
  PlusJakartaSans-SemiBold.ttf PlusJakartaSans-Bold.ttf PlusJakartaSans-ExtraBold.ttf
  MaterialIcons-Regular.woff2 MaterialIconsRound-Regular.woff2 MaterialIconsOutlined-Regular.woff2
  material-icons.codepoints LineIcons.ttf
  LiberationSans-Regular.ttf LiberationSans-Bold.ttf LiberationSans-Italic.ttf
  LiberationSans-BoldItalic.ttf)

set(varnok_font_paths "")
foreach(font ${VARNOK_FONT_FILES})
  if(NOT EXISTS ${VARNOK_FONTS_DIR}/${font})
    message(FATAL_ERROR "Font ${font} is missing from ${VARNOK_FONTS_DIR}. "
                        "Run scripts/setup (or scripts/fonts/build-fonts) first.")
  endif()
  list(APPEND varnok_font_paths ${VARNOK_FONTS_DIR}/${font})
endforeach()
# Re-run configure when set-up rebuilds the fonts.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VARNOK_FONTS_DIR}/.stamp)

qt_add_resources(varnok_services "fonts" PREFIX "/fonts" BASE ${VARNOK_FONTS_DIR}
  FILES ${varnok_font_paths} OUTPUT_TARGETS varnok_resource_targets)

# The environment file holds the service address and key of one deployment, so it is
# never part of the source tree. Without one the build embeds an empty file, which the
# application treats as "not loaded".
if(EXISTS ${VARNOK_ASSETS_DIR}/.env)
  set(varnok_env_dir ${VARNOK_ASSETS_DIR})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VARNOK_ASSETS_DIR}/.env)
else()
  set(varnok_env_dir ${CMAKE_CURRENT_BINARY_DIR}/env)
  # Written only when missing or changed: a new time stamp would rebuild the resource and
  # relink every executable that holds it (every test) at each configure.
  file(CONFIGURE OUTPUT ${varnok_env_dir}/.env CONTENT "")
endif()
qt_add_resources(varnok_base "env" PREFIX "/env" BASE ${varnok_env_dir}
  FILES ${varnok_env_dir}/.env OUTPUT_TARGETS varnok_env_targets)

qt_add_resources(varnok_ui "logo" PREFIX "/logo" BASE ${VARNOK_ASSETS_DIR}/logo
  FILES ${VARNOK_ASSETS_DIR}/logo/logo.svg OUTPUT_TARGETS varnok_logo_targets)

# Small marks the style sheets draw (drop-down and spin arrows, the check mark).
qt_add_resources(varnok_ui "theme" PREFIX "/theme" BASE ${VARNOK_ASSETS_DIR}/theme
  FILES ${VARNOK_ASSETS_DIR}/theme/check.svg
        ${VARNOK_ASSETS_DIR}/theme/chevron-down-light.svg ${VARNOK_ASSETS_DIR}/theme/chevron-down-dark.svg
        ${VARNOK_ASSETS_DIR}/theme/chevron-up-light.svg ${VARNOK_ASSETS_DIR}/theme/chevron-up-dark.svg
  OUTPUT_TARGETS varnok_theme_targets)

# The resources' own object libraries hold only rcc's output, which has nothing for moc.
set(varnok_resource_targets ${varnok_resource_targets} ${varnok_env_targets} ${varnok_logo_targets}
  ${varnok_theme_targets})
if(varnok_resource_targets)
  set_target_properties(${varnok_resource_targets} PROPERTIES AUTOMOC OFF)
endif()
