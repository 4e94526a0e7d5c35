// The three file commands. The web page never sees or names a path: it asks for
// a native dialog with `choose_file` and gets a token and a file name back, then
// reads or writes the chosen file by quoting the token once. Each function is the
// whole command after its arguments are read; the caller runs it off the main
// thread (its dialog and disk work block), and each answers a DesktopError value,
// never an exception.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "desktop/files/file_grants.hpp"
#include "desktop/files/file_kind.hpp"
#include "desktop/lib/desktop_error.hpp"
#include "desktop/platform/file_dialogs.hpp"
#include "desktop/platform/file_io.hpp"
#include "desktop/platform/random_source.hpp"

namespace tavoro::desktop::files {

// The request header that carries the token of `write_selected_file`.
inline constexpr std::string_view kFileTokenHeader = "x-file-token";

// The dialog `choose_file` shows: save for a write, open (one file) for a read,
// with the one filter "Tavoro file" listing the kind's extension.
platform::FileDialogRequest choose_file_dialog_request(const ChooseFileArgs& args);

// Shows the dialog; a dialog that could not be shown or ended abnormally is
// FILE_ACCESS, a cancelled one nothing.
DesktopResult<std::optional<std::filesystem::path>> choose_file_dialog(
    platform::FileDialogs& dialogs, const ChooseFileArgs& args);

// Null (nothing) when the user cancels; no grant is made then. Reading is offered
// for backups only and a proposed name is checked before any dialog is shown.
DesktopResult<std::optional<FileSelection>> choose_file(FileGrants& grants,
                                                        platform::FileDialogs& dialogs,
                                                        const ChooseFileArgs& args);

DesktopResult<platform::Bytes> read_selected_file(FileGrants& grants, std::string_view token);

// How the handler received the body of a raw-body command.
enum class BodyForm : std::uint8_t { Raw, Json };

// `token_header` is the value of x-file-token, nothing when the header is absent.
// The grant is used up before the body is looked at.
DesktopStatus write_selected_file(FileGrants& grants, std::optional<std::string_view> token_header,
                                  BodyForm form, std::span<const std::uint8_t> body,
                                  platform::RandomSource& random = platform::secure_random());

}  // namespace tavoro::desktop::files
