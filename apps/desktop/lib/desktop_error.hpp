// The failure payload of the shell's own host commands: one of seven codes with
// the sentence the user sees, written as {code, message}. Also the guard every
// blocking job runs under, so that a job which ends abnormally still answers.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace tavoro::desktop {

// Declaration order is the order the interface knows them in.
enum class DesktopErrorCode : std::uint8_t {
  InvalidInput,
  TooLarge,
  PermissionDenied,
  FileAccess,
  KeychainUnavailable,
  Unavailable,
  SignIn,
};

struct DesktopError {
  DesktopErrorCode code = DesktopErrorCode::FileAccess;
  std::string message;

  bool operator==(const DesktopError&) const = default;
};

template <class T>
using DesktopResult = std::expected<T, DesktopError>;
using DesktopStatus = std::expected<void, DesktopError>;

// The error of `code` with its shared sentence.
DesktopError desktop_error(DesktopErrorCode code);
std::string_view desktop_error_code_text(DesktopErrorCode code);

inline DesktopError keychain_error() {
  return desktop_error(DesktopErrorCode::KeychainUnavailable);
}
inline DesktopError sign_in_error() {
  return desktop_error(DesktopErrorCode::SignIn);
}

inline std::unexpected<DesktopError> fail(DesktopErrorCode code) {
  return std::unexpected(desktop_error(code));
}

// A compact JSON object of exactly two members, code first.
std::string serialize_desktop_error(const DesktopError& error);

// Runs one blocking job. Whatever the job throws (an allocation that failed, a
// dialog back end that gave up) is the job ending abnormally, which the commands
// answer with FILE_ACCESS; nothing thrown reaches the command's caller.
template <class Job>
auto run_blocking_job(Job&& job) noexcept -> decltype(job()) {
  try {
    return job();
  } catch (...) {
    return fail(DesktopErrorCode::FileAccess);
  }
}

}  // namespace tavoro::desktop
