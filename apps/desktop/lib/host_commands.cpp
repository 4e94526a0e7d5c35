// Command registration, argument readers and the routing of a call.
#include "desktop/lib/host_commands.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/compact_json.hpp"
#include "desktop/lib/command_table.hpp"

namespace tavoro::desktop {
namespace {

// An empty value passes, because all_of holds for an empty range. Bytes from 0x7F up fail, so a
// value with a UTF-8 letter such as 0xC3 0xA9 is not printable.
bool printable_header(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte == '\t' || (byte >= 0x20 && byte <= 0x7E);
  });
}

// Turns anything the handler throws into a reply, so that invoke_handler still has something to
// pass to the responder, both at once and inside a task. The exception's own text is dropped; the
// interface learns only the command's name.
CommandReply run_guarded(const HostCommand& command, const CommandCall& call) {
  try {
    return command.handler(call);
  } catch (...) {
    return CommandReply::refused(Refusal::Failed,
                                 "The command " + call.name + " stopped unexpectedly.");
  }
}

// A header that is present but not printable looks the same to the caller as an absent one. The
// view borrows the string that find_header points to and must not outlive it.
std::optional<std::string_view> printable_header_value(const platform::HeaderList& headers,
                                                       std::string_view name) {
  const std::string* value = platform::find_header(headers, name);
  if (value == nullptr || !printable_header(*value)) return std::nullopt;
  return std::string_view(*value);
}

}  // namespace

std::optional<std::string_view> RawBody::header(std::string_view name) const {
  return printable_header_value(headers, name);
}

std::optional<std::string_view> CommandCall::header(std::string_view header_name) const {
  return printable_header_value(headers, header_name);
}

// Text that is not UTF-8 is written with replacement characters: nlohmann would
// otherwise stop the program (it cannot throw here).
CommandReply CommandReply::json(const core::Json& value) {
  return json_text(core::compact_json(value));
}

// The text goes into the reply unparsed, so the caller must pass valid JSON. Refusal::Failed only
// fills the field here: refusal has a meaning only when kind is Refused.
CommandReply CommandReply::json_text(std::string text) {
  return CommandReply{Kind::Json, std::move(text), Refusal::Failed};
}

CommandReply CommandReply::bytes(std::string bytes) {
  return CommandReply{Kind::Bytes, std::move(bytes), Refusal::Failed};
}

CommandReply CommandReply::failure(const DesktopError& error) {
  return failure_payload(serialize_desktop_error(error));
}

CommandReply CommandReply::failure_payload(std::string json_text) {
  return CommandReply{Kind::Failure, std::move(json_text), Refusal::Failed};
}

CommandReply CommandReply::refused(Refusal why, std::string text) {
  return CommandReply{Kind::Refused, std::move(text), why};
}

// An empty handler is turned down as well, since calling it later would throw instead of serving
// the command.
bool HostCommands::add(std::string name, CommandRun run, CommandHandler handler) {
  if (!is_known_command(name) || commands_.contains(name) || !handler) return false;
  // Copies the name instead of moving it, because the next line still needs it as the map key.
  HostCommand command{name, run, std::move(handler)};
  commands_.emplace(std::move(name), std::move(command));
  return true;
}

// The map's transparent std::less<> lets a string_view be looked up without building a string. Map
// nodes don't move when others are added, so the pointer stays good as long as this object lives;
// a task started by invoke_handler relies on that.
const HostCommand* HostCommands::find(std::string_view name) const {
  const auto found = commands_.find(name);
  return found == commands_.end() ? nullptr : &found->second;
}

std::vector<std::string> HostCommands::names() const {
  std::vector<std::string> names;
  for (const auto& entry : commands_) names.push_back(entry.first);
  return names;
}

CommandReply argument_refusal(const CommandCall& call, std::string_view name,
                              std::string_view expected) {
  return CommandReply::refused(Refusal::BadArgument, "Command " + call.name + ": argument " +
                                                         std::string(name) + " must be " +
                                                         std::string(expected) + ".");
}

// A raw-body call has a null argument object and fails at the first check. A member whose value is
// JSON null counts as given, so its type is left to the caller to test. The pointer leads into the
// call's own JSON and lasts only as long as that does.
std::expected<const core::Json*, CommandReply> argument(const CommandCall& call,
                                                        std::string_view name) {
  if (!call.arguments || !call.arguments->is_object()) {
    return std::unexpected(argument_refusal(call, name, "given in a JSON argument object"));
  }
  const auto found = call.arguments->find(name);
  if (found == call.arguments->end()) {
    return std::unexpected(argument_refusal(call, name, "given"));
  }
  return &*found;
}

// Nothing is converted: the number 42 is refused, not read as "42". The result is a copy, so it
// may outlive the call.
std::expected<std::string, CommandReply> text_argument(const CommandCall& call,
                                                       std::string_view name) {
  auto value = argument(call, name);
  if (!value) return std::unexpected(std::move(value).error());
  if (!(*value)->is_string()) return std::unexpected(argument_refusal(call, name, "text"));
  return (*value)->get_ref<const std::string&>();
}

std::expected<const RawBody*, CommandReply> raw_body(const CommandCall& call) {
  if (!call.raw) return std::unexpected(argument_refusal(call, "body", "a raw request body"));
  return &*call.raw;
}

// The name is looked up before the permission, so an unserved name answers UnknownCommand
// whichever window asks. Both refusals are sent before this function returns, even for a command
// that would run as a task.
void invoke_handler(const HostCommands& commands, const CommandPermissions& permissions,
                    TaskRunner& tasks, CommandCall call, Responder respond) {
  const HostCommand* command = commands.find(call.name);
  if (command == nullptr) {
    respond(CommandReply::refused(Refusal::UnknownCommand, "Unknown command " + call.name + "."));
    return;
  }
  if (!permissions.allows(call.window, call.name)) {
    respond(CommandReply::refused(Refusal::NotPermitted,
                                  "This window may not call " + call.name + "."));
    return;
  }
  if (command->run == CommandRun::AtOnce) {
    respond(run_guarded(*command, call));
    return;
  }
  // The task may run after this function has returned, so it takes over the call and the
  // responder. It holds only a pointer to the command, so HostCommands must outlive the tasks
  // started here. The responder then runs on whichever thread runs the task.
  tasks.spawn([command, call = std::move(call), respond = std::move(respond)] {
    respond(run_guarded(*command, call));
  });
}

}  // namespace tavoro::desktop
