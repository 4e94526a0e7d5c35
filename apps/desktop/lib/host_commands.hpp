// The host commands: how a module adds the commands it serves, what a call
// carries and what it answers, the readers of a call's arguments, and the
// handler that checks each call's permission and routes it by name.
//
// A module adds its commands at start, before the event loop runs:
//
//   commands.add("choose_file", CommandRun::AsTask, [grants](const CommandCall& call) {
//     auto kind = text_argument(call, "kind");
//     if (!kind) return kind.error();
//     ...
//     return CommandReply::json_text(R"({"token":"…"})");
//   });
//
// A task runs on the blocking pool and may wait there; an AtOnce command runs on
// the main thread that received the call and must not block.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.hpp"
#include "desktop/lib/desktop_error.hpp"
#include "desktop/lib/host_context.hpp"
#include "desktop/lib/task_runner.hpp"
#include "desktop/platform/scheme_request.hpp"

namespace tavoro::desktop {

// A raw request body and the request's headers.
struct RawBody {
  std::string bytes;
  platform::HeaderList headers;

  // The header's value, counted as present only when every byte is a tab or
  // lies between 0x20 and 0x7E.
  std::optional<std::string_view> header(std::string_view header_name) const;
};

// One front-end call.
struct CommandCall {
  std::string name;
  std::string window;  // the label of the calling window
  // The argument object of a JSON call; null for a raw-body call.
  std::shared_ptr<const core::Json> arguments;
  std::optional<RawBody> raw;
  // The request headers of either form (a raw body also carries its own).
  platform::HeaderList headers = {};

  // As RawBody::header, over the call's request headers.
  std::optional<std::string_view> header(std::string_view header_name) const;
};

// The shell's own refusals; they are not DesktopError and the interface only
// shows their text.
enum class Refusal : std::uint8_t { UnknownCommand, NotPermitted, BadArgument, Failed };

struct CommandReply {
  enum class Kind : std::uint8_t { Json, Bytes, Failure, Refused };

  Kind kind = Kind::Json;
  std::string body;  // JSON text (Json, Failure), bytes (Bytes), the refusal's text (Refused)
  Refusal refusal = Refusal::Failed;

  static CommandReply json(const core::Json& value);
  static CommandReply json_text(std::string text);
  static CommandReply null() { return json_text("null"); }
  static CommandReply bytes(std::string bytes);
  // A failure of the shell's own commands.
  static CommandReply failure(const DesktopError& error);
  // A failure payload of another family ({code, message} of the books or eTIMS).
  static CommandReply failure_payload(std::string json_text);
  static CommandReply refused(Refusal why, std::string text);
};

using CommandHandler = std::function<CommandReply(const CommandCall&)>;

enum class CommandRun : std::uint8_t {
  AtOnce,  // on the thread that received the call, before the handler returns
  AsTask,  // on the blocking pool; nothing waits for it
};

struct HostCommand {
  std::string name;
  CommandRun run = CommandRun::AsTask;
  CommandHandler handler;
};

class HostCommands {
 public:
  // Adds the body of a command of the command table or of a plugin. False, and
  // nothing added, for any other name or a name already added.
  bool add(std::string name, CommandRun run, CommandHandler handler);
  const HostCommand* find(std::string_view name) const;
  std::vector<std::string> names() const;

 private:
  std::map<std::string, HostCommand, std::less<>> commands_;
};

// ---- argument readers: each failure is the shell's argument refusal ----------------

// The member `name` of the call's argument object, whatever its type.
std::expected<const core::Json*, CommandReply> argument(const CommandCall& call,
                                                        std::string_view name);
std::expected<std::string, CommandReply> text_argument(const CommandCall& call,
                                                       std::string_view name);
std::expected<const RawBody*, CommandReply> raw_body(const CommandCall& call);
CommandReply argument_refusal(const CommandCall& call, std::string_view name,
                              std::string_view expected);

// ---- the handler --------------------------------------------------------------------

using Responder = std::function<void(CommandReply)>;

// Routes one call: refuses a name no module serves and a command the calling
// window holds no permission for, runs an AtOnce command at once and starts
// every other one as a task. `respond` is called exactly once; a command that
// throws answers Refusal::Failed.
void invoke_handler(const HostCommands& commands, const CommandPermissions& permissions,
                    TaskRunner& tasks, CommandCall call, Responder respond);

}  // namespace tavoro::desktop
