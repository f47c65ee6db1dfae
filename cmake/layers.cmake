# The library targets of the application and what each may use: the one table that both
# the build (src/CMakeLists.txt) and the include check (check_layers.cmake) read.
#
# Every source under src/ and platform/ belongs to one target: the first rule below whose
# pattern its path (from the project root) matches. Rules name folders, so a new file goes
# with its folder and a new feature folder gets its targets with no edit here. A rule that
# names single files says why beside it; a pure rule that a widget folder would hold goes
# in the non-widget folder it belongs to instead, not into an exception here.
#
#   varnok_base       utilities, the state container, constants, the failure types
#   varnok_records    the records (data/models)
#   varnok_services   the services and API classes, documents, providers, repositories,
#                     the platform layers, the theme's colours, fonts and icons
#   varnok_ui         widgets: core's dialogs, the navigator, overlays, responsive sizes,
#                     the theme's style half, the focus ring, the logo, shared/
#   varnok_feature_<name>_data
#                     a feature's providers/ and services/: its state and its API class
#   varnok_ledger     the providers and services of sales and customers: a sale on credit
#                     adds to a customer's debt and a payment is spread over the sales, so
#                     the writes the two share sit below both features' screens; and
#                     features/ledger, which makes both lists' providers
#   varnok_feature_<name>
#                     a feature's screens: presentation/ and whatever else the folder holds
#   varnok_app        start-up and the root window
#   varnok_audio      the voice-note module: Qt Multimedia behind platform/audio_backend.h,
#                     a loadable module that the player opens at its first play; linked
#                     by nothing, it links Qt alone and reads only that header (in
#                     varnok_base, as it needs no code of ours)
#   varnok_network    the network module: Qt Network behind core/services/network_api.h,
#                     a loadable module loaded on a thread after the first frame and
#                     awaited by the first request (core/services/network_module.h); like
#                     the voice-note module it links Qt alone and reads only that header
#
# varnok_base, varnok_records, varnok_services and every _data target (and the ledger)
# are the non-UI targets: they link Qt Core, Gui, Sql and Concurrent, QCoro,
# qtkeychain and nlohmann-json only, so `#include <QWidget>` there does not compile. They
# see Qt Network's headers (network_failure.h reads its error codes) but do not link it:
# a call into it is a link error, so only the network module loads Qt Network. The
# screens' targets link Qt Widgets (and Svg) on top. A service that needs a
# dialog asks through an interface the UI target registers at start-up
# (core/widgets/screen_services.h).
set(VARNOK_TARGET_RULES
  # The navigator, the modal overlay and the responsive sizes are widget code under the
  # utilities' paths, which some eighty files include: moving them to core/widgets/ is
  # a change of its own.
  "^src/core/utils/(app_navigator|modal_overlay|responsive_utils)\\.=varnok_ui"
  # The theme is one folder for the look: its colours, fonts and icons are read by the
  # documents below the widgets, while its style sheet, focus ring and logo are widgets.
  "^src/core/theme/(app_style|focus_ring|app_logo)\\.=varnok_ui"
  "^src/core/widgets/=varnok_ui"
  # platform/ holds every layer over this machine; the system's file dialogs are the one
  # that needs Qt Widgets (the services reach it through FileDialogs::registered()).
  "^platform/system_file_dialogs\\.=varnok_ui"
  # The voice-note module and the one header it shares with the player: the module links
  # Qt Multimedia alone and reads no code of ours beyond that header.
  "^platform/multimedia_audio_backend\\.=varnok_audio"
  "^platform/audio_backend\\.h=varnok_base"
  # The network module and the one header it shares with the application.
  "^src/core/services/qt_network_module\\.=varnok_network"
  "^src/core/services/network_api\\.h=varnok_base"
  "^src/shared/=varnok_ui"
  # The failure types sit beside the client that throws them, but the utilities under
  # every target read and throw them too (the JSON readers' FormatError and TypeError,
  # friendlyError).
  "^src/core/services/api_errors\\.h=varnok_base"
  "^src/core/(utils|constants|state)/=varnok_base"
  "^src/data/models/=varnok_records"
  "^(src/core|src/data|platform)/=varnok_services"
  "^src/features/(sales|customers)/(providers|services)/=varnok_ledger"
  "^src/features/ledger/=varnok_ledger"
  "^src/features/([^/]+)/(providers|services)/=varnok_feature_\\1_data"
  "^src/features/([^/]+)/=varnok_feature_\\1"
  "^src/(app/|main\\.cpp)=varnok_app")

# What each target uses beyond what its kind gives it: a feature's screens get varnok_ui
# and their own _data target; a _data target (and the ledger) gets varnok_services. Uses
# are transitive. "*" means every feature's screens.
set(VARNOK_USES_varnok_base "")
set(VARNOK_USES_varnok_records varnok_base)
set(VARNOK_USES_varnok_services varnok_records)
set(VARNOK_USES_varnok_ui varnok_services)
set(VARNOK_USES_varnok_app varnok_feature_shell varnok_feature_auth)
set(VARNOK_USES_varnok_audio varnok_base)
set(VARNOK_USES_varnok_network varnok_base)

# Between features (screens: varnok_feature_<name>; data: varnok_feature_<name>_data).
set(VARNOK_USES_varnok_ledger                    # the cart's tax, the products sold, the sales report reloaded after a payment
  varnok_feature_settings_data varnok_feature_products_data varnok_feature_reports_data)
set(VARNOK_USES_varnok_feature_shell "*")        # the shell composes every feature's screens
set(VARNOK_USES_varnok_feature_auth              # the PIN page reads the biometric-lock setting
  varnok_feature_settings_data)
set(VARNOK_USES_varnok_feature_settings          # the categories page edits the products' categories; signing out shows the sign-in gate
  varnok_feature_products_data varnok_feature_auth)
set(VARNOK_USES_varnok_feature_sales             # selling products to customers
  varnok_ledger varnok_feature_products varnok_feature_settings_data)
set(VARNOK_USES_varnok_feature_customers         # a customer's sales open their details; the statement's business
  varnok_ledger varnok_feature_sales varnok_feature_settings_data)
set(VARNOK_USES_varnok_feature_expenses          # the report button opens the expenses or income report
  varnok_feature_reports)
set(VARNOK_USES_varnok_feature_products          # a product's "Add Stock" records a stock-in
  varnok_feature_stock_data)
set(VARNOK_USES_varnok_feature_stock             # stock movements name and pick products
  varnok_feature_products)
set(VARNOK_USES_varnok_feature_dashboard         # the figures of every list; sales open from it
  varnok_feature_sales varnok_feature_expenses_data varnok_feature_reports_data)
set(VARNOK_USES_varnok_feature_reports           # the report views read the local lists
  varnok_feature_sales varnok_feature_expenses_data)
set(VARNOK_USES_varnok_feature_reports_data      # which income entries are sales
  varnok_feature_expenses_data)
set(VARNOK_USES_varnok_feature_chat              # the accounts strip; the attach menu opens the business screens
  varnok_feature_groups_data varnok_feature_sales varnok_feature_products varnok_feature_stock
  varnok_feature_expenses varnok_feature_customers varnok_feature_reports)

# Includes refused whatever the targets allow, each "<includer>|<header>|<why>": two
# patterns over paths from the project root and the sentence the check prints. A screen
# writes a record through the notifier that owns it, which sends the write and brings its
# list up to date; an API class of its own would leave that list behind.
set(VARNOK_REFUSED_INCLUDES
  "/presentation/|/services/[^/]+_api\\.h$|a screen writes through the notifier that owns the record, never an API class")

# varnok_refused_include(<includer> <header> <out>): why VARNOK_REFUSED_INCLUDES refuses
# the include (both paths from the project root), or "" when it does not.
function(varnok_refused_include file header out)
  foreach(refusal IN LISTS VARNOK_REFUSED_INCLUDES)
    string(REPLACE "|" ";" parts "${refusal}")
    list(GET parts 0 from)
    list(GET parts 1 to)
    list(GET parts 2 why)
    if(file MATCHES "${from}" AND header MATCHES "${to}")
      set(${out} "${why}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

# varnok_includes(<file> <out>): the file's include lines, each as the form it uses (" or
# <) followed by the header it names: "\"core/utils/money.h" or "<QWidget".
function(varnok_includes file out)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  set(found "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*([\"<])([^\">]+)[\">]")
      list(APPEND found "${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# varnok_include_parts(<include> <form> <header>): an entry of varnok_includes taken apart.
macro(varnok_include_parts include form header)
  string(SUBSTRING "${include}" 0 1 ${form})
  string(SUBSTRING "${include}" 1 -1 ${header})
endmacro()

# varnok_resolve_include(<include> <dir> <out> <roots...>): the file an entry of
# varnok_includes reads, found as the compiler finds it: a quoted one first in dir (the
# including file's folder), then each form in the roots in turn; "" when none holds it.
function(varnok_resolve_include include dir out)
  varnok_include_parts("${include}" form header)
  set(candidates "")
  if(form STREQUAL "\"")
    list(APPEND candidates ${dir}/${header})
  endif()
  foreach(root IN LISTS ARGN)
    list(APPEND candidates ${root}/${header})
  endforeach()
  foreach(candidate IN LISTS candidates)
    if(EXISTS ${candidate} AND NOT IS_DIRECTORY ${candidate})
      cmake_path(NORMAL_PATH candidate OUTPUT_VARIABLE resolved)
      set(${out} ${resolved} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

# varnok_target_of(<path from the project root> <out>): the target a source belongs to, or
# "" for a path outside src/ and platform/.
function(varnok_target_of path out)
  foreach(rule IN LISTS VARNOK_TARGET_RULES)
    string(FIND "${rule}" "=" at REVERSE)
    string(SUBSTRING "${rule}" 0 ${at} pattern)
    math(EXPR from "${at} + 1")
    string(SUBSTRING "${rule}" ${from} -1 target)
    if(path MATCHES "${pattern}")
      string(REGEX REPLACE "${pattern}.*$" "${target}" target "${path}")
      set(${out} ${target} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

# varnok_direct_uses(<target> <features> <out>): what <target> links directly, given the
# feature folders that exist (for "*") and the _data targets that exist
# (VARNOK_DATA_TARGETS).
function(varnok_direct_uses target features out)
  set(uses ${VARNOK_USES_${target}})
  if("*" IN_LIST uses)
    list(REMOVE_ITEM uses "*")
    foreach(feature IN LISTS features)
      if(NOT target STREQUAL "varnok_feature_${feature}")
        list(APPEND uses varnok_feature_${feature})
      endif()
    endforeach()
  endif()
  if(target MATCHES "^varnok_feature_.+_data$" OR target STREQUAL "varnok_ledger")
    list(APPEND uses varnok_services)
  elseif(target MATCHES "^varnok_feature_(.+)$")
    list(APPEND uses varnok_ui)
    if("varnok_feature_${CMAKE_MATCH_1}_data" IN_LIST VARNOK_DATA_TARGETS)
      list(APPEND uses varnok_feature_${CMAKE_MATCH_1}_data)
    endif()
  endif()
  set(${out} ${uses} PARENT_SCOPE)
endfunction()

# varnok_reachable(<target> <features> <out>): <target> and everything it uses, directly
# or through others.
function(varnok_reachable target features out)
  set(seen ${target})
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo next)
    varnok_direct_uses(${next} "${features}" uses)
    foreach(use IN LISTS uses)
      if(NOT use IN_LIST seen)
        list(APPEND seen ${use})
        list(APPEND todo ${use})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# The targets that hold no widget: no Qt Widgets on their link line.
function(varnok_is_ui target out)
  if(target MATCHES "^varnok_(base|records|services|ledger|audio|network)$" OR target MATCHES "^varnok_feature_.+_data$")
    set(${out} FALSE PARENT_SCOPE)
  else()
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()
