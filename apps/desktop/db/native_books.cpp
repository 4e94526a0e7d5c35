// The books holder's placeholder commands.
#include "desktop/db/native_books.hpp"

#include <nlohmann/json.hpp>

namespace tavoro::desktop {

std::optional<std::string> NativeBooks::open_business() const {
  std::lock_guard lock(mutex_);
  return open_business_;
}

void register_books_commands(HostCommands& commands, std::shared_ptr<NativeBooks> books) {
  commands.add("db_request", CommandRun::AsTask, [books](const CommandCall&) {
    nlohmann::ordered_json payload = {{"code", "UNAVAILABLE"},
                                      {"message", kBooksUnavailableMessage}};
    return CommandReply::failure_payload(payload.dump());
  });
  commands.add("books_directory", CommandRun::AsTask, [books](const CommandCall&) {
    return CommandReply::failure(desktop_error(DesktopErrorCode::Unavailable));
  });
}

}  // namespace tavoro::desktop
