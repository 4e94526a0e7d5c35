// The host commands the interface may call, in the order the handler matches
// them, and the commands of the shell's plugins. A command is served only once a
// module has added its body (host_commands.hpp); the permission list also names
// three commands of another host that the desktop never serves.
#pragma once

#include <array>
#include <string_view>

namespace tavoro::desktop {

inline constexpr std::array<std::string_view, 51> kHostCommandTable{
    "db_request",          "choose_file",           "read_selected_file",  "write_selected_file",
    "device_identity",     "device_secret",         "native_sign_in",      "native_auth_token",
    "native_sign_out",     "books_directory",       "app_version",         "open_external",
    "first_paint",         "startup_complete",      "screens_check",       "screens_apply",
    "screens_ready",       "screens_failed",        "etims_status",        "etims_setup",
    "etims_station_proof", "etims_cloud_issue",     "etims_cloud_receipt", "etims_issue",
    "etims_receipt",       "etims_outbox",          "etims_retry",         "etims_reconcile",
    "etims_z_report",      "etims_z_reports",       "etims_x_report",      "etims_plu_report",
    "etims_journal",       "etims_codes",           "etims_register_item", "etims_stock_move",
    "etims_purchases",     "etims_accept_purchase", "etims_imports",       "etims_decide_import",
    "etims_pair_start",    "etims_pair_join",       "etims_tills",         "etims_revoke_till",
    "etims_lease",         "etims_import_paypoint", "etims_notices",       "etims_cancel_setup",
    "etims_reset",         "secret_seal",           "secret_open",
};

// Named by the permission list, never served here.
inline constexpr std::array<std::string_view, 3> kUnservedCommands{"download_chunk", "upload_begin",
                                                                   "upload_chunk"};

inline constexpr std::string_view kRestartCommand = "plugin:process|restart";
inline constexpr std::array<std::string_view, 4> kUpdaterCommands{
    "plugin:updater|check", "plugin:updater|download", "plugin:updater|install",
    "plugin:updater|download_and_install"};
inline constexpr std::string_view kReleaseResourceCommand = "plugin:resources|close";

// True for a name of the table or of the plugins above.
bool is_known_command(std::string_view name);

}  // namespace tavoro::desktop
