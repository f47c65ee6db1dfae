# Batched compilation of a library's sources: each batch is one generated file that
# includes several of the library's .cpp files, so the Qt, standard and nlohmann headers
# they all read are parsed once per batch rather than once per file (parsing them was 40
# to 50% of a file's compile time).
#
# The generated files name each source by its path from an include root ("core/utils/
# money.cpp", "platform/audio_player.cpp"), never by an absolute path, so a batch is the
# same text in every clone and work tree and ccache shares it like any other source.
# CMake's own UNITY_BUILD writes absolute paths, which would keep every clone from sharing.
#
# A batch is one translation unit: what one file declares in its anonymous namespace (or
# static) is seen by the files after it. Two files of a library that both declare a name
# there are kept in different batches (VARNOK_UNITY_APART): the same declaration twice
# does not compile, and two overloads of one name would compile and could quietly call
# the other file's. A new clash shows as a "redefinition" or "ambiguous" error in a
# batch: add the files to the list. A source whose local name stands beside a header's
# (VARNOK_UNITY_ALONE), or that includes its own .moc (AUTOMOC looks for that include in
# the file itself), is compiled alone. VARNOK_UNITY=OFF compiles every file on its own.
option(VARNOK_UNITY "Compile each library's sources in batches of VARNOK_UNITY_BATCH" ON)
# Sixteen rather than eight: some eight seconds of a batch go to the headers before its
# first line, whatever its size. Most libraries are one or two batches at this size (the
# kept-apart files below make the second), and a change to one file compiles its batch of
# up to sixteen again.
set(VARNOK_UNITY_BATCH 16 CACHE STRING "Sources per batch of a library")

# Compiled alone (paths from the project root): each declares locally a name that other
# files of its library call, declared in a header, so every batch holding it would see
# two candidates (after the #).
set(VARNOK_UNITY_ALONE
  "server/routes_customers.cpp"  # optionalText (http_api.h)
  "src/features/reports/presentation/widgets/report_views.cpp"  # SalesReport, StockReport (group_reports_api.h)
)

# Files of one library that share a local name (after the #): each group's files go to
# different batches. Paths from the project root, joined by "|".
set(VARNOK_UNITY_APART
  "server/routes_customers.cpp|server/routes_stock.cpp"  # amount
  "server/chat_records.cpp|server/product_records.cpp"  # kColumns
  "server/demo_money.cpp|server/demo_scale.cpp"  # kDayMs
  "server/demo_money.cpp|server/routes_expenses.cpp"  # kIncome
  "server/routes_products.cpp|server/routes_stock.cpp"  # kNotAllowed
  "server/product_records.cpp|server/routes_customer_payments.cpp|server/routes_customers.cpp|server/routes_expenses.cpp|server/routes_sales.cpp"  # refuse
  "server/demo_scale.cpp|server/demo_seed.cpp"  # seedCustomers, seedSales
  "server/routes_chat.cpp|server/routes_photos.cpp"  # textField
  "src/features/auth/presentation/screens/forgot_password_screen.cpp|src/features/auth/presentation/screens/login_screen.cpp"  # kColumnWidth
  "src/features/chat/presentation/screens/chat_screen.cpp|src/features/chat/presentation/widgets/chat_panel.cpp"  # Page, membersText
  "src/features/expenses/presentation/widgets/entry_details_dialog.cpp|src/features/expenses/presentation/widgets/entry_form_dialog.cpp"  # capitalised
  "src/features/expenses/services/expenses_api.cpp|src/features/expenses/services/income_api.cpp"  # kRecord
  "src/features/reports/services/group_reports_api.cpp|src/features/reports/services/report_pdf_ledgers.cpp"  # linesOf
  "src/features/reports/providers/group_sales_report_state.cpp|src/features/reports/services/report_pdf_ledgers.cpp|src/features/reports/services/report_pdf_sales.cpp"  # sumOf
  "src/features/sales/presentation/screens/pos_screen.cpp|src/features/sales/presentation/widgets/sale_details_dialog.cpp"  # divider
  "src/features/sales/presentation/screens/pos_screen.cpp|src/features/sales/presentation/widgets/checkout_flow.cpp|src/features/sales/presentation/widgets/sale_tile_delegate.cpp"  # kCashIcon
  "src/features/sales/presentation/screens/pos_screen.cpp|src/features/sales/presentation/widgets/checkout_flow.cpp"  # kChevron
  "src/features/sales/presentation/screens/pos_screen.cpp|src/features/sales/presentation/widgets/sale_tile_delegate.cpp"  # kCreditIcon
  "src/features/settings/presentation/screens/default_discount_screen.cpp|src/features/settings/presentation/screens/tax_settings_screen.cpp"  # kPresets
  "src/features/settings/presentation/screens/privacy_policy_screen.cpp|src/features/settings/presentation/screens/terms_of_service_screen.cpp"  # sections
  "src/features/shell/presentation/widgets/group_switcher_fab.cpp|src/features/shell/presentation/widgets/tab_strip.cpp"  # kChevronRight
  "src/features/stock/providers/stock_provider.cpp|src/features/stock/services/stock_api.cpp"  # Entry
  "src/features/customers/services/customers_api.cpp|src/features/sales/services/sales_api.cpp"  # kRecord, orNull, text
  "src/data/models/stock_line_reader.cpp|src/data/models/user_model.cpp"  # decimal
  "src/data/models/business_group.cpp|src/data/models/chat_message.cpp"  # flag, requireObject
  "src/data/models/business_group.cpp|src/data/models/stock_line_reader.cpp"  # integer
  "src/data/models/business_group.cpp|src/data/models/user_model.cpp"  # optionalText, wrongKind
  "src/data/models/business_group.cpp|src/data/models/stock_line_reader.cpp|src/data/models/user_model.cpp"  # text
  "src/core/services/printing_service_a4.cpp|src/core/services/printing_service_statement.cpp|src/core/services/printing_service_thermal.cpp"  # color
  "src/core/services/printing_service_a4.cpp|src/core/services/printing_service_statement.cpp"  # footer, headerBlock, kPageMargin
  "src/core/services/printing_service_a4.cpp|src/core/services/printing_service_thermal.cpp"  # itemTable, jakarta
  "src/core/services/local_cache_service.cpp|src/core/services/record_outbox.cpp"  # sqlFailure
  "src/core/models/update_info.cpp|src/core/services/biometric_service.cpp"  # textOf
  "src/shared/widgets/bottom_sheet.cpp|src/shared/widgets/responsive_dialog.cpp"  # heightFor
  "src/shared/widgets/empty_state.cpp|src/shared/widgets/snack_bar.cpp"  # kIconSize
  "src/core/widgets/print_dialog.cpp|src/core/widgets/update_dialog.cpp"  # kPadding
  "src/core/widgets/paper_size_tile.cpp|src/shared/widgets/alert_dialog.cpp|src/shared/widgets/date_range_picker.cpp|src/shared/widgets/text_prompt_dialog.cpp"  # kRadius
  "src/core/theme/focus_ring.cpp|src/shared/widgets/text_prompt_dialog.cpp"  # kWidth
  "src/shared/widgets/chip_strip.cpp|src/shared/widgets/ui.cpp"  # toneName
  "tests/support/fake_http_service.cpp|tests/support/update_host.cpp"  # kAnsweredProperty
)

# varnok_unity(<target> <sources variable> ROOTS <include roots...>): replaces the .cpp
# files of the list with the target's batches; headers and the sources compiled alone
# stay as they are.
function(varnok_unity target sources_var)
  cmake_parse_arguments(UNITY "" "" "ROOTS" ${ARGN})
  if(NOT VARNOK_UNITY)
    return()
  endif()
  set(kept "")
  set(batched "")
  foreach(source IN LISTS ${sources_var})
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${source})
    if(NOT source MATCHES "\\.cpp$")
      list(APPEND kept ${source})
      continue()
    endif()
    file(STRINGS ${source} own_moc REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]*\\.moc\"")
    if(own_moc OR rel IN_LIST VARNOK_UNITY_ALONE)
      list(APPEND kept ${source})
    else()
      list(APPEND batched ${source})
    endif()
  endforeach()
  list(LENGTH batched count)
  if(count LESS 2)
    return()
  endif()
  list(SORT batched)
  math(EXPR batches "(${count} + ${VARNOK_UNITY_BATCH} - 1) / ${VARNOK_UNITY_BATCH}")
  math(EXPR last "${batches} - 1")
  foreach(b RANGE ${last})
    set(content_${b} "// Generated by cmake/unity.cmake: one batch of ${target}'s sources.\n")
  endforeach()
  # Files spread evenly over the batches, in path order, so a folder's files (which read
  # the same headers) mostly share one; a file kept apart from one already in its batch
  # moves to the next batch free of them (a new one when none is).
  set(i 0)
  foreach(source IN LISTS batched)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${source})
    math(EXPR b "${i} * ${batches} / ${count}")
    set(taken "")
    foreach(group IN LISTS VARNOK_UNITY_APART)
      string(REPLACE "|" ";" members "${group}")
      if(rel IN_LIST members)
        foreach(other IN LISTS members)
          if(DEFINED batch_of_${other})
            list(APPEND taken ${batch_of_${other}})
          endif()
        endforeach()
      endif()
    endforeach()
    set(tries 0)
    while(b IN_LIST taken)
      math(EXPR b "(${b} + 1) % ${batches}")
      math(EXPR tries "${tries} + 1")
      if(tries EQUAL batches)
        set(b ${batches})
        math(EXPR batches "${batches} + 1")
        set(content_${b} "// Generated by cmake/unity.cmake: one batch of ${target}'s sources.\n")
      endif()
    endwhile()
    set(batch_of_${rel} ${b})
    set(name "")
    foreach(root IN LISTS UNITY_ROOTS)
      file(RELATIVE_PATH from_root ${root} ${source})
      if(NOT from_root MATCHES "^\\.\\./")
        set(name ${from_root})
        break()
      endif()
    endforeach()
    if(name STREQUAL "")
      message(FATAL_ERROR "${source} lies under none of the include roots ${UNITY_ROOTS}")
    endif()
    string(APPEND content_${b} "#include \"${name}\"\n")
    # The meta-object code of the source's own header follows the source, which has read
    # the header already: AUTOMOC writes the file the include names, and leaves it out of
    # the target's mocs_compilation.cpp, which would otherwise parse every such header again.
    string(REGEX REPLACE "\\.cpp$" ".h" header ${source})
    if(EXISTS ${header})
      file(STRINGS ${header} meta REGEX "^[ \t]*Q_(OBJECT|GADGET|NAMESPACE)")
      if(meta)
        get_filename_component(dir ${name} DIRECTORY)
        get_filename_component(base ${name} NAME_WE)
        if(dir STREQUAL "")
          string(APPEND content_${b} "#include \"moc_${base}.cpp\"\n")
        else()
          string(APPEND content_${b} "#include \"${dir}/moc_${base}.cpp\"\n")
        endif()
      endif()
    endif()
    math(EXPR i "${i} + 1")
  endforeach()
  set(unity_files "")
  math(EXPR last "${batches} - 1")
  foreach(b RANGE ${last})
    set(file ${CMAKE_CURRENT_BINARY_DIR}/unity/${target}_${b}.cpp)
    # Written only when the text changes, so a new configure rebuilds nothing.
    file(CONFIGURE OUTPUT ${file} CONTENT "${content_${b}}" @ONLY)
    list(APPEND unity_files ${file})
  endforeach()
  # -Wsubobject-linkage stays quiet for the main file's own types; in a batch every
  # source is an included file, and the warning would fire for each lambda a header's
  # template stores.
  set_source_files_properties(${unity_files} PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
  set(${sources_var} ${kept} ${unity_files} PARENT_SCOPE)
endfunction()
