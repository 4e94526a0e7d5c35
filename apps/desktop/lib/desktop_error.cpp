// The seven shell error codes and their sentences, and their JSON form.
#include "desktop/lib/desktop_error.hpp"

#include <array>
#include <cstddef>
#include <nlohmann/json.hpp>

namespace tavoro::desktop {
namespace {

struct CodeText {
  std::string_view code;
  std::string_view message;
};

// Indexed by DesktopErrorCode.
constexpr std::array<CodeText, 7> kCodeTexts{{
    {"INVALID_INPUT", "Choose a supported file name and try again."},
    {"TOO_LARGE", "This file is too large. Choose a file smaller than 50 MB."},
    {"PERMISSION_DENIED", "Choose the file again to continue."},
    {"FILE_ACCESS", "Tavoro could not access this file. Check its permissions and try again."},
    {"KEYCHAIN_UNAVAILABLE", "Unlock your system keychain and try again."},
    {"UNAVAILABLE", "Tavoro could not check for updates. It will try again later."},
    {"SIGN_IN", "Sign-in didn't finish. Try again."},
}};

// The enumerator's value is the array index, with no range check, so the table needs one row per
// enumerator in declaration order: SignIn is 6 and reads the seventh and last row. An enumerator
// added without its row would read past the end. The reference is to static storage, so views
// taken from it last for the whole run.
const CodeText& code_text(DesktopErrorCode code) {
  return kCodeTexts[static_cast<std::size_t>(code)];
}

}  // namespace

DesktopError desktop_error(DesktopErrorCode code) {
  return DesktopError{code, std::string(code_text(code).message)};
}

std::string_view desktop_error_code_text(DesktopErrorCode code) {
  return code_text(code).code;
}

DesktopError keychain_error() {
  return desktop_error(DesktopErrorCode::KeychainUnavailable);
}

DesktopError sign_in_error() {
  return desktop_error(DesktopErrorCode::SignIn);
}

// ordered_json writes members in the order they are assigned, which fixes code before message. The
// sentence comes from the error itself, not from the table again.
std::string serialize_desktop_error(const DesktopError& error) {
  nlohmann::ordered_json payload = nlohmann::ordered_json::object();
  payload["code"] = desktop_error_code_text(error.code);
  payload["message"] = error.message;
  return payload.dump();
}

}  // namespace tavoro::desktop
