// The books holder of the shell: the state object that keeps the open book of
// the business asked for last, behind one lock. The engine's entry is not wired
// here yet, so its two commands answer UNAVAILABLE until the books host lands.
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "desktop/lib/host_commands.hpp"

namespace tavoro::desktop {

inline constexpr std::string_view kBooksUnavailableMessage =
    "Your books cannot be opened in this version of Tavoro yet.";

class NativeBooks {
 public:
  // The business whose book is open, if any.
  std::optional<std::string> open_business() const;

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> open_business_;
};

// db_request answers the books' failure payload {code, message} with the code
// UNAVAILABLE; books_directory answers the shell's UNAVAILABLE error.
void register_books_commands(HostCommands& commands, std::shared_ptr<NativeBooks> books);

}  // namespace tavoro::desktop
