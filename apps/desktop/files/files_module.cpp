// The three file commands over the grant store and the dialogs.
#include "desktop/files/files_module.hpp"

#include <nlohmann/json.hpp>

#include "desktop/files/file_commands.hpp"
#include "desktop/lib/job_replies.hpp"

namespace tavoro::desktop::files {
namespace {

// The span borrows the string's memory, so the string must stay alive and unchanged for as long as
// the span is read.
std::span<const std::uint8_t> bytes_of(const std::string& body) {
  return {reinterpret_cast<const std::uint8_t*>(body.data()), body.size()};
}

CommandReply choose(FileGrants& grants, platform::FileDialogs& dialogs, const CommandCall& call) {
  const core::Json none = core::Json::object();
  // A call that carries no arguments is read as an empty object, so it fails like one whose `kind`
  // is missing instead of dereferencing null.
  const auto args = read_choose_file_args(call.arguments ? *call.arguments : none);
  if (!args) {
    const std::string& member = args.error().member;
    // A failure that names no member is reported against `kind`, so the refusal still points at an
    // argument.
    return argument_refusal(call, member.empty() ? "kind" : member,
                            "a file kind, an access and an optional suggested name");
  }
  return job_reply(DesktopErrorCode::FileAccess, [&]() -> DesktopResult<core::Json> {
    const auto chosen = choose_file(grants, dialogs, *args);
    if (!chosen) return std::unexpected(chosen.error());
    // Two layers are unwrapped here: the outer one is a failure, passed on above, and the inner
    // one is empty when nothing was chosen. A cancelled dialog therefore answers JSON null, not an
    // error.
    return *chosen ? serialize_file_selection(**chosen) : core::Json(nullptr);
  });
}

CommandReply read(FileGrants& grants, const CommandCall& call) {
  auto token = text_argument(call, "token");
  if (!token) return std::move(token).error();
  auto bytes = run_blocking_job([&] { return read_selected_file(grants, *token); });
  if (!bytes) return CommandReply::failure(bytes.error());
  // Success goes out as raw bytes, not as JSON, so this command builds both of its replies itself.
  return CommandReply::bytes(std::string(bytes->begin(), bytes->end()));
}

CommandReply write(FileGrants& grants, const CommandCall& call) {
  const std::string none;
  // A body that is not raw is passed on by its form instead of being turned away here, so
  // `write_selected_file` still sees the token and can use up its grant.
  const BodyForm form = call.raw ? BodyForm::Raw : BodyForm::Json;
  const std::string& body = call.raw ? call.raw->bytes : none;
  return job_reply(DesktopErrorCode::FileAccess, [&] {
    return write_selected_file(grants, call.header(kFileTokenHeader), form, bytes_of(body));
  });
}

}  // namespace

void register_file_commands(HostCommands& commands, std::shared_ptr<FileGrants> grants,
                            platform::FileDialogs& dialogs) {
  // The handler owns a share of the grants but only borrows the dialogs, which is why `dialogs`
  // has to outlive the table.
  commands.add("choose_file", CommandRun::AsTask, [grants, &dialogs](const CommandCall& call) {
    return choose(*grants, dialogs, call);
  });
  commands.add("read_selected_file", CommandRun::AsTask,
               [grants](const CommandCall& call) { return read(*grants, call); });
  commands.add("write_selected_file", CommandRun::AsTask,
               [grants](const CommandCall& call) { return write(*grants, call); });
}

ShellModule files_module() {
  return ShellModule{
      .name = "files",
      .add_states = [](ShellStates& states,
                       const ShellServices&) { states.add(std::make_shared<FileGrants>()); },
      .add_commands =
          [](HostCommands& commands, const ShellStates& states, const ShellServices& services) {
            // The store must already have been added by `add_states`. All three commands get the
            // same one, so a token issued by `choose_file` is known to the read and the write.
            register_file_commands(commands, states.shared<FileGrants>(), services.dialogs);
          },
  };
}

}  // namespace tavoro::desktop::files
