// The failure payload of the shell's own host commands: one of seven codes with
// its one fixed sentence, written to the interface as {"code", "message"}.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace tavoro::desktop {

// Declaration order is the order the interface knows them in.
enum class DesktopErrorCode {
  InvalidInput,
  TooLarge,
  PermissionDenied,
  FileAccess,
  KeychainUnavailable,
  Unavailable,
  SignIn,
};

struct DesktopError {
  DesktopErrorCode code;
  std::string message;

  bool operator==(const DesktopError&) const = default;
};

template <class T>
using DesktopResult = std::expected<T, DesktopError>;

// The error of `code` with its shared sentence.
DesktopError desktop_error(DesktopErrorCode code);
std::string_view desktop_error_code_text(DesktopErrorCode code);

DesktopError keychain_error();
DesktopError sign_in_error();

// A compact JSON object of exactly two members, code first.
std::string serialize_desktop_error(const DesktopError& error);

}  // namespace tavoro::desktop
