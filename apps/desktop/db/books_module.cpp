// db_request, books_delete and books_directory.
#include "desktop/db/books_module.hpp"

#include <nlohmann/json.hpp>
#include <system_error>

#include "db/base/store.hpp"
#include "db/entry/dispatch_head.hpp"
#include "desktop/credentials/secret_sealer.hpp"
#include "desktop/platform/random_source.hpp"

namespace tavoro::desktop {
namespace {

// Engine errors reach the page as a JSON payload with code and message, the same shape for each
// failure of the books engine.
CommandReply db_failure(const core::EngineError& error) {
  return CommandReply::failure_payload(serialize_db_error(error));
}

// Carries the shell error's code across as text, so a keychain failure inside an engine call keeps
// its own code instead of turning into a storage error.
core::EngineError engine_error(const DesktopError& error) {
  return core::EngineError{std::string(desktop_error_code_text(error.code)), error.message};
}

}  // namespace

// Makes one SecretSealer and shares it among the sealers of all books. Each closure holds a
// shared_ptr to it, so it lives as long as the last of them.
BookSealers book_sealers(platform::CredentialStore& store, std::string service_name) {
  auto sealer = std::make_shared<credentials::SecretSealer>(
      credentials::CredentialEntries(store, std::move(service_name)), platform::secure_random());
  return [sealer](std::string_view business_id) {
    db::MetaSealer meta;
    // The id arrives as a view, but this closure outlives the call, so it keeps a string of its
    // own. Binding the id here also means the engine passes only key and value, and cannot mix up
    // businesses.
    meta.seal = [sealer, business = std::string(business_id)](
                    std::string_view key, std::string_view plain) -> core::Result<std::string> {
      auto sealed = sealer->seal_book_secret(business, key, plain);
      if (!sealed) return std::unexpected(engine_error(sealed.error()));
      return std::move(*sealed);
    };
    meta.open = [sealer, business = std::string(business_id)](
                    std::string_view key,
                    std::string_view sealed) -> core::Result<std::optional<std::string>> {
      auto opened = sealer->open_book_secret(business, key, sealed);
      if (!opened) return std::unexpected(engine_error(opened.error()));
      // An empty optional passes through as a success: the value does not open on this device,
      // which the engine must tell apart from a store that failed above.
      return std::move(*opened);
    };
    return meta;
  };
}

namespace {

// A raw body wins over JSON arguments. An import sends the file as raw bytes with business and
// method in the headers, while other calls use the JSON envelope; a call with neither is invalid.
core::Result<BooksIntake> intake_of(const CommandCall& call) {
  if (call.raw) return read_raw_request(*call.raw);
  if (!call.arguments) return std::unexpected(core::invalid_request());
  return read_envelope(*call.arguments);
}

CommandReply db_request(NativeBooks& books, const std::optional<std::filesystem::path>& roaming,
                        const CommandCall& call) {
  // The request is parsed before the data folder is looked at, so a malformed one is reported as
  // invalid even when no folder could be resolved.
  const core::Result<BooksIntake> intake = intake_of(call);
  if (!intake) return db_failure(intake.error());
  if (!roaming) return db_failure(core::storage_error());
  // The lambda turns whatever the holder throws into a storage error, so the page gets a failure
  // payload and no exception leaves the command handler.
  core::Result<BooksReply> reply = [&]() -> core::Result<BooksReply> {
    try {
      return books.books_worker(*roaming / kBooksFolderName, intake->business_id, intake->request);
    } catch (...) {
      return std::unexpected(core::storage_error());
    }
  }();
  if (!reply) return db_failure(reply.error());
  // Some methods, such as exportDatabase, answer with raw bytes. The others already produce JSON
  // text, which is passed on without being parsed again.
  if (reply->kind == BooksReply::Kind::Bytes) return CommandReply::bytes(std::move(reply->body));
  return CommandReply::json_text(std::move(reply->body));
}

// {businessId}: the business whose book folder goes, open book and all.
CommandReply delete_books(NativeBooks& books, const std::optional<std::filesystem::path>& roaming,
                          const CommandCall& call) {
  auto business_id = text_argument(call, "businessId");
  // On a missing argument text_argument supplies the finished reply, so it is returned as it is
  // and not wrapped as an engine failure.
  if (!business_id) return std::move(business_id).error();
  if (!roaming) return db_failure(core::storage_error());
  const core::Status deleted = [&]() -> core::Status {
    try {
      // The folder and the id are handed over separately, not joined here, so the holder can judge
      // the id before it becomes part of a path.
      return books.delete_book(*roaming / kBooksFolderName, *business_id);
    } catch (...) {
      return std::unexpected(core::storage_error());
    }
  }();
  if (!deleted) return db_failure(deleted.error());
  // Success has no value to give, yet the reply must still be valid JSON.
  return CommandReply::json_text("null");
}

DesktopResult<std::string> books_directory(const std::optional<std::filesystem::path>& roaming) {
  if (!roaming) return fail(DesktopErrorCode::FileAccess);
  const std::filesystem::path folder = *roaming / kBooksFolderName;
  // The error_code overload reports failure without throwing, and a folder that already exists is
  // no error, so the command can be repeated.
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return fail(DesktopErrorCode::FileAccess);
  // A path that is not UTF-8 cannot be written as JSON.
  auto text = db::compact_json_text(core::Json(folder.string()));
  if (!text) return fail(DesktopErrorCode::FileAccess);
  return std::move(*text);
}

}  // namespace

// The handlers capture the shared_ptr and the path by value, as they run long after this function
// has returned. Both book commands use the same NativeBooks, so a delete knows which book is open.
void register_books_commands(HostCommands& commands, std::shared_ptr<NativeBooks> books,
                             std::optional<std::filesystem::path> roaming_data) {
  commands.add("db_request", CommandRun::AsTask, [books, roaming_data](const CommandCall& call) {
    return db_request(*books, roaming_data, call);
  });
  commands.add("books_delete", CommandRun::AsTask, [books, roaming_data](const CommandCall& call) {
    return delete_books(*books, roaming_data, call);
  });
  commands.add("books_directory", CommandRun::AsTask, [roaming_data](const CommandCall&) {
    // Creating folders touches the disk, so it runs as a blocking job. Capturing by reference
    // works because the job's result is awaited in this same statement.
    auto folder = run_blocking_job([&] { return books_directory(roaming_data); });
    if (!folder) return CommandReply::failure(folder.error());
    return CommandReply::json_text(std::move(*folder));
  });
}

// add_states must run before add_commands: the first puts the NativeBooks object into the states,
// the second takes that same object out for the handlers.
ShellModule books_module() {
  return ShellModule{
      .name = "books",
      .add_states =
          [](ShellStates& states, const ShellServices& services) {
            states.add(std::make_shared<NativeBooks>(
                host_clock_now, host_new_id,
                book_sealers(services.credentials,
                             std::string(services.context->data->identifier))));
          },
      .add_commands =
          [](HostCommands& commands, const ShellStates& states, const ShellServices& services) {
            register_books_commands(
                commands, states.shared<NativeBooks>(),
                services.folders ? std::optional(services.folders->roaming_data) : std::nullopt);
          },
  };
}

}  // namespace tavoro::desktop
