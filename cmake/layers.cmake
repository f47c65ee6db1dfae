# The layers of the application and what each may use. The build checks every quoted
# include under src/ and platform/ against this table (check_layers.cmake) and fails on
# one it does not allow, so a wrong include is caught by the build, not in review.
#
#   core            services, state, theme, utils, core's own dialogs (print, update)
#   platform        our layers over what the machine lacks; built into the core target
#   data            records and repositories
#   shared          widgets and screens any feature may use
#   features/<name> one feature; it may use another feature only where declared below
#   app             start-up and the root window; may use everything
#
# core, platform, data and shared are the foundation: they use one another as the table
# says (providers in core hold data's records, data reads the wire with core's helpers,
# platform code fails with core's errors, core's dialogs are built from shared widgets),
# and none of them may include a feature or the app. A module is named by its first
# folder under src/ (features by their second); a file may always include its own module.
set(VARNOK_LAYER_USES_platform core)
set(VARNOK_LAYER_USES_core platform data shared)
set(VARNOK_LAYER_USES_data core)
set(VARNOK_LAYER_USES_shared core platform data)
set(VARNOK_LAYER_USES_feature core platform data shared)
set(VARNOK_LAYER_USES_app "*")

# Uses between features, beyond the layers above. "*" means every feature.
set(VARNOK_FEATURE_USES_shell "*")                # the shell composes every feature's screens
set(VARNOK_FEATURE_USES_auth settings)            # the PIN page reads the biometric-lock setting
set(VARNOK_FEATURE_USES_settings products auth)   # the categories page edits the products' categories; signing out shows the sign-in gate
set(VARNOK_FEATURE_USES_sales settings products customers)  # the cart's tax; selling products to customers
set(VARNOK_FEATURE_USES_customers sales reports settings)  # payments settle sales and reload the sales report
set(VARNOK_FEATURE_USES_expenses reports)          # the report button opens the expenses or income report
set(VARNOK_FEATURE_USES_products stock)           # a product's "Add Stock" records a stock-in
set(VARNOK_FEATURE_USES_stock products)           # stock movements name and pick products
set(VARNOK_FEATURE_USES_dashboard sales products customers expenses reports)  # the figures of every list; sales open from it
set(VARNOK_FEATURE_USES_reports sales products customers expenses)  # the report views read the local lists
set(VARNOK_FEATURE_USES_chat groups sales products stock expenses customers reports)  # the accounts strip; the attach menu opens the business screens
