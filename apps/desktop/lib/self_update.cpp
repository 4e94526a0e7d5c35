// The updater's and the restart's commands: the manifest check, the verified
// download staged under the local data folder, and its install over a per-user
// program folder.
#include "desktop/lib/self_update.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <nlohmann/json.hpp>
#include <span>

#include "core/base64.hpp"
#include "desktop/lib/command_table.hpp"
#include "desktop/lib/job_replies.hpp"
#include "desktop/lib/update_package.hpp"
#include "desktop/platform/file_io.hpp"
#include "desktop/platform/http_client.hpp"
#include "desktop/platform/process.hpp"
#include "desktop/platform/temp_file.hpp"
#include "desktop/platform/url.hpp"
#include "desktop/screens/minisign.hpp"

namespace tavoro::desktop {
namespace {

std::unexpected<DesktopError> refuse(DesktopErrorCode code, std::string_view sentence) {
  return std::unexpected(DesktopError{code, std::string(sentence)});
}

// The lambda takes unsigned char because std::tolower is undefined for negative values other than
// EOF, which a plain char can hold for bytes above 127.
std::string lower(std::string text) {
  std::ranges::transform(text, text.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Same scheme (https), host and port: a manifest may not send the download
// anywhere but the download service.
bool on_download_service(std::string_view url, std::string_view service) {
  const auto package = platform::parse_url(url);
  const auto origin = platform::parse_url(service);
  if (!package || !origin || package->scheme != "https" || origin->scheme != "https") return false;
  if (package->user || package->password) return false;
  // Host names compare without regard to case, and a missing port counts as 443: an address
  // without a port matches a service that names 443 outright, but not one on 8443.
  return lower(package->host) == lower(origin->host) &&
         package->port.value_or("443") == origin->port.value_or("443");
}

// Blocks until the whole body is in memory. Everything but an oversized body is reported with the
// caller's own sentence; because the status is tested before the truncation, an oversized error
// page also counts as a plain failure.
DesktopResult<std::string> fetch(const SelfUpdateSettings& settings, const std::string& url,
                                 std::size_t cap_bytes, std::string_view failure) {
  auto client = platform::HttpClient::make(platform::HttpClientSettings{
      .user_agent = "Tavoro/" + screens::version_text(settings.running_version),
      .request_timeout = std::chrono::minutes(10),
      .max_response_bytes = cap_bytes,
      .test_ca_file = settings.test_ca_file,
  });
  if (!client) return refuse(DesktopErrorCode::Unavailable, failure);
  auto response = client->get(url);
  if (!response || response->status != 200) return refuse(DesktopErrorCode::Unavailable, failure);
  if (response->body_truncated) return refuse(DesktopErrorCode::TooLarge, kUpdateTooLarge);
  return std::move(response->body);
}

// A missing member and one that is not a string look the same to the caller, which then decides
// whether the member was required.
std::optional<std::string> text_member(const nlohmann::ordered_json& object, const char* name) {
  const auto found = object.find(name);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get_ref<const std::string&>();
}

// The manifest's offer for this platform, refused whole when any part is hostile.
std::optional<AvailableUpdate> parse_manifest(std::string_view text, std::string_view service) {
  const auto json = tavoro::core::parse_json(text);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  const auto version_text = text_member(json, "version");
  const auto version = version_text ? screens::parse_version(*version_text) : std::nullopt;
  const auto platforms = json.find("platforms");
  if (!version || platforms == json.end() || !platforms->is_object()) return std::nullopt;
  // A manifest without an entry for this platform gives nothing, which check() reports as invalid
  // information and not as being up to date.
  const auto entry = platforms->find(std::string(kUpdatePlatform));
  if (entry == platforms->end() || !entry->is_object()) return std::nullopt;
  const auto url = text_member(*entry, "url");
  const auto signature_b64 = text_member(*entry, "signature");
  if (!url || !signature_b64 || !on_download_service(*url, service)) return std::nullopt;
  // The signature is parsed here only to refuse a malformed one before any download; the decoded
  // text is what is kept, and signed_by_publisher parses it again.
  auto signature = core::base64_decode_text(*signature_b64);
  if (!signature || !screens::parse_minisign_signature(*signature)) return std::nullopt;
  return AvailableUpdate{*version, text_member(json, "notes").value_or(""),
                         text_member(json, "pub_date").value_or(""), *url, std::move(*signature)};
}

// A failure in decoding, parsing or verifying ends as false, so callers cannot tell a malformed
// key from a wrong signature.
bool signed_by_publisher(std::string_view public_key_b64, std::string_view signature_file,
                         std::string_view package) {
  const auto key_file = core::base64_decode_text(public_key_b64);
  const auto key = key_file ? screens::parse_minisign_public_key(*key_file) : std::nullopt;
  const auto signature = screens::parse_minisign_signature(signature_file);
  return key && signature && screens::minisign_verify(*key, *signature, package).has_value();
}

DesktopResult<std::filesystem::path> stage(const std::filesystem::path& local_data,
                                           const screens::Version& version,
                                           std::string_view package) {
  // A parsed version holds only letters, digits, dots, hyphens and plus signs,
  // so it is one safe folder name.
  const auto folder = local_data / kUpdatesFolder / screens::version_text(version);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return refuse(DesktopErrorCode::FileAccess, kUpdateStagingFailed);
  // The temporary file is made in the target's folder and gets its final name only after the write
  // and the sync succeed, so a failed write does not show up as the staged package. Version 0.4.0
  // ends at updates/0.4.0/package.
  auto file = platform::TempFile::create_in(folder);
  const auto target = folder / kStagedPackageName;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(package.data());
  if (!file || !file->write_all({bytes, package.size()}) || !file->sync() ||
      !file->persist(target)) {
    return refuse(DesktopErrorCode::FileAccess, kUpdateStagingFailed);
  }
  return target;
}

core::Json update_json(const AvailableUpdate& update, const screens::Version& running) {
  return core::Json{{"version", screens::version_text(update.version)},
                    {"currentVersion", screens::version_text(running)},
                    {"notes", update.notes},
                    {"pubDate", update.pub_date}};
}

}  // namespace

bool self_update_registered(const std::optional<std::filesystem::path>& executable) {
  if (!executable || !executable->has_parent_path()) return true;
  std::error_code error;
  // The error_code overload does not throw; when the look-up fails it answers false, so the
  // updater is registered.
  return !std::filesystem::exists(executable->parent_path() / kStorePackageManifest, error);
}

// Network and parsing run before the lock is taken, so a slow request holds up no other call. A
// failed check returns early and leaves the previous offer in checked_.
DesktopResult<std::optional<AvailableUpdate>> SelfUpdater::check() {
  auto manifest = fetch(settings_, settings_.download_service + std::string(kUpdateManifestPath),
                        kMaxManifestBytes, kUpdateCheckFailed);
  if (!manifest) return std::unexpected(manifest.error());
  auto update = parse_manifest(*manifest, settings_.download_service);
  if (!update) return refuse(DesktopErrorCode::Unavailable, kUpdateManifestInvalid);
  // Only a strictly newer version is an offer. With 0.3.0 running, an offered 0.3.0 is reset to
  // nothing, and storing that nothing also withdraws an earlier offer, so download() then refuses.
  if (!(update->version > settings_.running_version)) update.reset();
  const std::scoped_lock lock(mutex_);
  checked_ = update;
  return update;
}

DesktopResult<std::filesystem::path> SelfUpdater::download() {
  std::optional<AvailableUpdate> update;
  {
    const std::scoped_lock lock(mutex_);
    // Works on a copy, so a check running at the same time cannot change the address or signature
    // halfway through.
    update = checked_;
  }
  if (!update) return refuse(DesktopErrorCode::Unavailable, kUpdateNotChecked);
  if (!settings_.local_data) return refuse(DesktopErrorCode::FileAccess, kUpdateStagingFailed);
  auto package = fetch(settings_, update->url, settings_.max_package_bytes, kUpdateDownloadFailed);
  if (!package) return std::unexpected(package.error());
  // Verification comes before staging: bytes that fail it are never written to the updates folder.
  if (!signed_by_publisher(settings_.public_key, update->signature, *package)) {
    return refuse(DesktopErrorCode::Unavailable, kUpdateSignatureInvalid);
  }
  auto staged = stage(*settings_.local_data, update->version, *package);
  if (!staged) return staged;
  const std::scoped_lock lock(mutex_);
  // The path is stored with the signature of the same download, since checked_ may have moved on
  // to another version by the time install() runs.
  staged_ = Staged{*staged, update->signature};
  return staged;
}

DesktopStatus SelfUpdater::install() {
  std::optional<Staged> staged;
  {
    const std::scoped_lock lock(mutex_);
    staged = staged_;
  }
  if (!staged) return refuse(DesktopErrorCode::Unavailable, kUpdateNotDownloaded);
  const auto& executable = settings_.executable;
  // The package is laid over the executable's own folder, so an unknown path or a folder this user
  // cannot write ends here, before the package is read.
  if (!executable || !executable->has_parent_path() || !executable->has_filename() ||
      !platform::folder_writable(executable->parent_path())) {
    return refuse(DesktopErrorCode::Unavailable, kInstallUnavailable);
  }
  std::ifstream in(staged->package, std::ios::binary);
  // The whole package is read once, and the same bytes are verified and then unpacked; a change to
  // the file after this point has no effect on what is installed.
  const std::string package(std::istreambuf_iterator<char>(in), {});
  // The staged file lies in this user's data folder since the download: it is
  // checked again, so that only what the publisher signed is installed.
  if (!in.good() && !in.eof()) return refuse(DesktopErrorCode::FileAccess, kInstallFailed);
  if (!signed_by_publisher(settings_.public_key, staged->signature, package)) {
    return refuse(DesktopErrorCode::Unavailable, kUpdateSignatureInvalid);
  }
  const auto entries = read_update_package(package);
  if (!entries) return std::unexpected(entries.error());
  return install_update_package(*entries, executable->parent_path(),
                                executable->filename().string());
}

std::shared_ptr<SelfUpdater> make_self_updater(const HostContext& context,
                                               std::optional<std::filesystem::path> local_data) {
  // The running version comes from the context's text; text that does not parse falls back to a
  // default Version instead of failing.
  return std::make_shared<SelfUpdater>(SelfUpdateSettings{
      .download_service = context.settings.download_service,
      .public_key = context.settings.bundle_public_key,
      .test_ca_file = context.settings.test_ca_file,
      .running_version = screens::parse_version(context.version).value_or(screens::Version{}),
      .local_data = std::move(local_data),
      .executable = platform::executable_path(),
  });
}

// The position in kUpdaterCommands picks the handler: check, download, install, then download and
// install in one. Each of these four lambdas holds its own shared pointer, so the updater lives as
// long as its handlers. job_reply turns an exception from the job into Unavailable.
void register_self_update_commands(HostCommands& commands, std::shared_ptr<SelfUpdater> updater) {
  commands.add(std::string(kUpdaterCommands[0]), CommandRun::AsTask, [updater](const CommandCall&) {
    return job_reply(DesktopErrorCode::Unavailable, [&]() -> DesktopResult<core::Json> {
      auto update = updater->check();
      if (!update) return std::unexpected(update.error());
      // No newer version is a JSON null, which is a success and not an error.
      if (!*update) return core::Json(nullptr);
      return update_json(**update, updater->settings().running_version);
    });
  });
  commands.add(std::string(kUpdaterCommands[1]), CommandRun::AsTask, [updater](const CommandCall&) {
    return job_reply(DesktopErrorCode::Unavailable, [&]() -> DesktopStatus {
      auto staged = updater->download();
      if (!staged) return std::unexpected(staged.error());
      // The staged path is not passed on: success is answered with null.
      return {};
    });
  });
  commands.add(std::string(kUpdaterCommands[2]), CommandRun::AsTask, [updater](const CommandCall&) {
    return job_reply(DesktopErrorCode::Unavailable, [&]() { return updater->install(); });
  });
  commands.add(std::string(kUpdaterCommands[3]), CommandRun::AsTask, [updater](const CommandCall&) {
    // Still needs an earlier check, because download() takes its offer from checked_; a failed
    // download skips the install.
    return job_reply(DesktopErrorCode::Unavailable, [&]() -> DesktopStatus {
      auto staged = updater->download();
      if (!staged) return std::unexpected(staged.error());
      return updater->install();
    });
  });
  // Releases the handle a check returned; a check here never returns one.
  commands.add(std::string(kReleaseResourceCommand), CommandRun::AtOnce,
               [](const CommandCall&) { return CommandReply::null(); });
}

// The handler owns the function from here on; it must not be empty, as calling an empty
// std::function throws.
void register_restart_command(HostCommands& commands, std::function<void()> restart) {
  commands.add(std::string(kRestartCommand), CommandRun::AtOnce,
               [restart = std::move(restart)](const CommandCall&) {
                 restart();
                 // Reached only when the new start could not replace this one.
                 return CommandReply::failure(desktop_error(DesktopErrorCode::Unavailable));
               });
}

}  // namespace tavoro::desktop
