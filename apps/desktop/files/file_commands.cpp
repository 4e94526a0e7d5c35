// choose_file, read_selected_file and write_selected_file over the grant store,
// the dialog interface and the disk jobs.
#include "desktop/files/file_commands.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "core/result.hpp"
#include "desktop/files/chosen_path.hpp"
#include "desktop/files/granted_file.hpp"
#include "desktop/platform/uuid.hpp"

namespace tavoro::desktop::files {
namespace {

// True for tabs and printable ASCII, so a line break (0x0A) or the first byte of an accented
// letter (0xC3) fails. An empty value passes, as all_of holds for an empty range; take_file_grant
// then denies it because it is no UUID.
bool is_header_text(std::string_view value) {
  return std::ranges::all_of(value, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte == '\t' || (byte >= 0x20 && byte <= 0x7E);
  });
}

}  // namespace

platform::FileDialogRequest choose_file_dialog_request(const ChooseFileArgs& args) {
  const bool write = args.access == GrantAccess::Write;
  return platform::FileDialogRequest{
      .mode = write ? platform::DialogMode::Save : platform::DialogMode::Open,
      .filters = {platform::FileFilter{std::string(kFileFilterName),
                                       {std::string(file_kind_extension(args.kind))}}},
      .suggested_name = args.suggested_name,
  };
}

// The job captures dialogs and args by reference, so both must stay alive until run_blocking_job
// has handed back its result.
DesktopResult<std::optional<std::filesystem::path>> choose_file_dialog(
    platform::FileDialogs& dialogs, const ChooseFileArgs& args) {
  return run_blocking_job([&]() -> DesktopResult<std::optional<std::filesystem::path>> {
    platform::DialogAnswer answer = dialogs.choose(choose_file_dialog_request(args));
    if (!answer) return fail(DesktopErrorCode::FileAccess);
    return std::move(*answer);
  });
}

// The steps run from cheapest to most lasting: arguments, dialog, disk check, name check, and the
// grant last. Any earlier return therefore leaves the store unchanged and uses none of its limited
// places.
DesktopResult<std::optional<FileSelection>> choose_file(FileGrants& grants,
                                                        platform::FileDialogs& dialogs,
                                                        const ChooseFileArgs& args) {
  if (args.access == GrantAccess::Read && args.kind != FileKind::Backup) {
    return fail(DesktopErrorCode::InvalidInput);
  }
  if (args.suggested_name) TAVORO_TRY(check_suggested_name(*args.suggested_name, args.kind));
  const std::optional<std::filesystem::path> chosen = TAVORO_TRY(choose_file_dialog(dialogs, args));
  if (!chosen) return std::optional<FileSelection>();
  std::filesystem::path grant_path =
      TAVORO_TRY(run_blocking_job([&] { return check_chosen_path(*chosen, args.kind); }));
  // Copied before grant_path is moved into the store below; reading the file name after the move
  // would not be reliable.
  std::string name = grant_path.filename().native();
  if (!is_unicode_name(name)) return fail(DesktopErrorCode::InvalidInput);
  // Can still fail after the user has chosen, for example with PERMISSION_DENIED when the store is
  // full.
  const platform::Uuid token = TAVORO_TRY(grants.add_grant(std::move(grant_path), args.access));
  return FileSelection{platform::format_uuid(token), std::move(name)};
}

// The token is spent before the disk is touched, so a failed read cannot be retried with it; the
// user has to choose the file again.
DesktopResult<platform::Bytes> read_selected_file(FileGrants& grants, std::string_view token) {
  const std::filesystem::path path = TAVORO_TRY(grants.take_file_grant(token, GrantAccess::Read));
  return run_blocking_job([&] { return read_granted_file(path); });
}

DesktopStatus write_selected_file(FileGrants& grants, std::optional<std::string_view> token_header,
                                  BodyForm form, std::span<const std::uint8_t> body,
                                  platform::RandomSource& random) {
  // Refused before the store is asked, so a missing or malformed header uses up no grant.
  if (!token_header || !is_header_text(*token_header)) {
    return fail(DesktopErrorCode::PermissionDenied);
  }
  const std::filesystem::path path =
      TAVORO_TRY(grants.take_file_grant(*token_header, GrantAccess::Write));
  // From here on the grant is gone, and a refused body costs the page its token.
  if (form != BodyForm::Raw) return fail(DesktopErrorCode::InvalidInput);
  // A body of exactly kMaxFileBytes is still accepted.
  if (body.size() > kMaxFileBytes) return fail(DesktopErrorCode::TooLarge);
  return run_blocking_job([&] { return write_granted_file(path, body, random); });
}

}  // namespace tavoro::desktop::files
