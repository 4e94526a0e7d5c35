// The bundle store's start-up, serving, trial standings, checks and sweeps.
#include "desktop/screens/screens.hpp"

#include <algorithm>
#include <charconv>
#include <set>
#include <system_error>

#include "desktop/screens/store_files.hpp"

namespace tavoro::desktop::screens {
namespace {

// Writing, loading and sweeping all name envelopes through this function, so the three agree on
// the name: version 1.4.0 gives "1.4.0.json".
std::string bundle_file_name(const Version& version) {
  return version_text(version) + ".json";
}

// The newest of `base` and the version `text` names (when it is one).
void raise_to(Version& base, const std::optional<std::string>& text) {
  if (!text) return;
  // Text that does not parse, or names an equal or older version, leaves `base` alone: with base
  // 1.3.0, "1.2.9" changes nothing and "1.4.0" raises it.
  if (auto version = parse_version(*text); version && *version > base) base = std::move(*version);
}

}  // namespace

// A null `jobs` in the setup is replaced by thread jobs, so later code uses `jobs_` unchecked. The
// clock is kept by reference and has to outlive this object.
Screens::Screens(ScreensSetup setup)
    : built_in_(std::move(setup.built_in_version)),
      settings_(std::move(setup.settings)),
      clock_(setup.clock),
      jobs_(setup.jobs ? std::move(setup.jobs) : make_thread_jobs()) {}

Screens::~Screens() {
  // Queued jobs capture a bare `this`, so they must be stopped while the mutexes and records they
  // use still exist.
  jobs_->stop();
}

// ---- values set once ----

void Screens::set_embedded_assets(std::shared_ptr<const AssetProvider> embedded) {
  std::lock_guard hold(fixed_mutex_);
  if (!embedded_) embedded_ = std::move(embedded);
}

std::shared_ptr<const AssetProvider> Screens::embedded() const {
  // The lock covers only the copy of the pointer; the caller's copy keeps the assets alive while
  // they are used unlocked.
  std::lock_guard hold(fixed_mutex_);
  return embedded_;
}

std::optional<std::filesystem::path> Screens::store_folder() const {
  std::lock_guard hold(fixed_mutex_);
  return folder_;
}

std::optional<std::filesystem::path> Screens::store_path(
    std::initializer_list<std::string_view> parts) const {
  // Parts are appended in order: {"bundles", "1.4.0.json"} gives "<folder>/bundles/1.4.0.json".
  // Until open_store_folder has succeeded there is no path at all, and callers treat that as a
  // failed read or write.
  std::optional<std::filesystem::path> path = store_folder();
  if (!path) return std::nullopt;
  for (std::string_view part : parts) *path /= part;
  return path;
}

void Screens::reload_web_views() {
  std::shared_ptr<RunningApplication> app;
  {
    // Only the pointer is copied under the lock. The application's code runs after it is released,
    // so that code cannot hold up or deadlock on the leaf lock that store_path and embedded also
    // take.
    std::lock_guard hold(fixed_mutex_);
    app = app_;
  }
  if (!app) return;
  try {
    app->reload_web_views();
  } catch (...) {
    // The reload's result is not ours to act on.
  }
}

// ---- the served bundle ----

std::shared_ptr<const ActiveBundle> Screens::active() const {
  // A reader keeps its own reference, so a bundle replaced in the middle of a request stays valid
  // until that request ends.
  std::shared_lock hold(active_mutex_);
  return active_;
}

void Screens::set_active_bundle(std::optional<ActiveBundle> bundle) {
  // Declared before the lock on purpose: after the swap it holds the old bundle, and since locals
  // are destroyed in reverse order the lock is released first and the old file table is freed
  // outside it.
  std::shared_ptr<const ActiveBundle> next;
  if (bundle) next = std::make_shared<const ActiveBundle>(std::move(*bundle));
  std::unique_lock hold(active_mutex_);
  active_.swap(next);
}

std::optional<Version> Screens::served_version() const {
  const auto bundle = active();
  if (!bundle) return std::nullopt;
  return bundle->version;
}

Disk Screens::disk() const {
  std::lock_guard hold(state_mutex_);
  return disk_;
}

// ---- reading the store ----

std::optional<ActiveBundle> Screens::load_bundle(std::string_view text) const {
  // Each load reads the envelope and checks its signature again. The objects are not looked at
  // here; read_bundle_asset checks them one by one as they are asked for.
  const auto version = parse_version(text);
  if (!version) return std::nullopt;
  // The file name is rebuilt from the parsed version, so state text that is not a version cannot
  // name a file.
  const auto path = store_path({kBundlesFolderName, bundle_file_name(*version)});
  if (!path) return std::nullopt;
  const auto envelope = read_store_file(*path, kMaxEnvelopeBytes);
  if (!envelope) return std::nullopt;
  // The version inside the signed envelope must also equal the one asked for: a genuine 1.3.0
  // envelope stored as "1.4.0.json" is refused below.
  auto bundle = verify_envelope(*envelope, settings_.bundle_public_key);
  // A bundle stops being served once the program carries an equal or newer interface.
  if (!bundle || bundle->version != *version || !(bundle->version > built_in_)) {
    return std::nullopt;
  }
  return bundle;
}

// Also false when the store has no folder. Callers that pass `disk_` hold the state lock, so the
// file and the record change together.
bool Screens::write_state(const Disk& disk) const {
  const auto path = store_path({kStateFileName});
  return path && write_file_replacing(*path, write_disk(disk));
}

// ---- start-up ----

bool Screens::open_store_folder(const RunningApplication& app) {
  const auto local = app.local_data_folder();
  if (!local) return false;
  const std::filesystem::path folder = *local / kStoreFolderName;
  // The error_code overloads report failure through `error` instead of throwing. A folder that
  // already exists is no error, which is why later runs pass too.
  std::error_code error;
  std::filesystem::create_directories(folder / kObjectsFolderName, error);
  if (error) return false;
  std::filesystem::create_directory(folder / kBundlesFolderName, error);
  if (error || !std::filesystem::is_directory(folder / kObjectsFolderName, error) ||
      !std::filesystem::is_directory(folder / kBundlesFolderName, error)) {
    return false;
  }
  // The folder is published last, so store_path yields nothing unless both subfolders are there.
  std::lock_guard hold(fixed_mutex_);
  folder_ = folder;
  return true;
}

// Edits the caller's record, which the caller must then save. With a limit of two launches, a
// pending 1.4.0 starts as a trial with 0, is served with 1, then on the next start with 2; a third
// start finds 2 < 2 false, marks it bad and goes on to `current`.
std::optional<ActiveBundle> Screens::choose_at_start(Disk& disk, bool& trial_served) const {
  trial_served = false;
  if (disk.pending) {
    // A trial that was there before is dropped, not condemned.
    disk.trial = Trial{*disk.pending, 0};
    disk.pending.reset();
  }
  if (disk.trial) {
    if (disk.trial->launches < kMaxTrialLaunches) {
      if (auto bundle = load_bundle(disk.trial->version)) {
        // Counted before anything is served, so a run that crashes on the new interface has still
        // used up one launch.
        ++disk.trial->launches;
        trial_served = true;
        return bundle;
      }
    }
    // Reached when the launches are used up and also when the trial's bundle cannot be loaded;
    // both condemn the version.
    mark_bad(disk, disk.trial->version);
    disk.trial.reset();
  }
  if (!disk.current) return std::nullopt;
  auto bundle = load_bundle(*disk.current);
  // No longer loadable (the program may now carry a newer interface): forgotten,
  // not condemned.
  if (!bundle) disk.current.reset();
  return bundle;
}

void Screens::start_bundle_store(std::shared_ptr<RunningApplication> app) {
  try {
    {
      std::lock_guard hold(fixed_mutex_);
      // The application is kept even if the store cannot open, because reload_web_views needs it.
      if (!app_) app_ = app;
      if (started_) return;  // the store starts once per run
      started_ = true;
    }
    if (!app || !open_store_folder(*app)) return;
    const auto state_path = store_path({kStateFileName});
    const auto state_text =
        state_path ? read_store_file(*state_path, kMaxStateFileBytes) : std::nullopt;
    // A missing or unreadable state file means an empty record: no current, pending or trial
    // bundle.
    Disk disk = state_text ? read_disk(*state_text) : Disk{};
    bool trial_served = false;
    std::optional<ActiveBundle> serve = choose_at_start(disk, trial_served);
    // Copied out now because `disk` is moved from below, while the watchdog still needs the
    // version afterwards.
    const std::optional<std::string> trial_version =
        trial_served ? std::optional(disk.trial->version) : std::nullopt;
    (void)write_state(disk);
    {
      std::lock_guard hold(state_mutex_);
      disk_ = std::move(disk);
    }
    set_active_bundle(std::move(serve));
    if (trial_version) watch_trial(*trial_version);
    jobs_->run_after(kStartSweepDelay, [this] { sweep_store(); });
  } catch (...) {
    // Whatever failed, the embedded interface (or what was chosen) is served.
  }
}

// ---- serving ----

std::optional<std::string> Screens::read_bundle_asset(std::string_view path) {
  // One snapshot serves the whole look-up, so a switch on another thread cannot mix two bundles in
  // one answer.
  const auto bundle = active();
  if (!bundle) {
    const auto fallback = embedded();
    if (!fallback) return std::nullopt;
    return fallback->lookup(path);
  }
  // Strips every leading slash, since the bundle's keys have none: "/app.js" becomes "app.js". For
  // "" or "/" the search returns npos, and the min turns that into an empty key instead of an
  // out-of-range substr.
  const std::string_view key = path.substr(std::min(path.find_first_not_of('/'), path.size()));
  const auto found = bundle->files.find(key);
  // A path the served bundle lacks is answered with nothing; the embedded assets are not mixed in,
  // and the bundle is not condemned for it.
  if (found == bundle->files.end()) return std::nullopt;
  const Entry& entry = found->second;
  // Read and checked on every look-up: a file altered on disk is never served.
  const auto object = store_path({kObjectsFolderName, entry.sha256});
  auto bytes =
      object ? read_store_file(*object, static_cast<std::size_t>(entry.size)) : std::nullopt;
  if (bytes && object_matches(*bytes, entry)) return bytes;
  // One missing or altered object condemns the whole version. This request still gets nothing; the
  // reload then asks again, from the fallback.
  condemn(version_text(bundle->version));
  return std::nullopt;
}

void Screens::condemn(const std::string& version) {
  std::optional<ActiveBundle> fallback;
  {
    // The state is changed and the fallback loaded under the state lock, which is released before
    // the served bundle's lock is taken. Condemning a trial falls back to `current`; condemning
    // `current` itself clears it first, leaving the embedded interface.
    std::lock_guard hold(state_mutex_);
    if (disk_.current == version) disk_.current.reset();
    if (disk_.trial && disk_.trial->version == version) disk_.trial.reset();
    mark_bad(disk_, version);
    (void)write_state(disk_);
    if (disk_.current) fallback = load_bundle(*disk_.current);
  }
  bool switched = false;
  {
    std::unique_lock hold(active_mutex_);
    // Another request may have condemned it and switched already.
    if (active_ && version_text(active_->version) == version) {
      active_ = fallback ? std::make_shared<const ActiveBundle>(std::move(*fallback)) : nullptr;
      switched = true;
    }
  }
  // With several requests failing at once, only the one that made the switch reloads the pages.
  if (switched) reload_web_views();
}

std::vector<std::pair<std::string, std::string>> Screens::list_assets() const {
  const auto fallback = embedded();
  if (!fallback) return {};
  return fallback->listing();
}

std::vector<std::string> Screens::csp_hashes(std::string_view html_path) const {
  const auto fallback = embedded();
  // A downloaded bundle is served without hash sources for inline code.
  if (!fallback || active()) return {};
  return fallback->csp_hashes(html_path);
}

// ---- trial ----

void Screens::watch_trial(std::string version) {
  // The job owns its copy of the version, and end_trial compares it, so a watchdog left from one
  // trial does not end a later trial of another version.
  jobs_->run_after(kTrialWindow, [this, version = std::move(version)] {
    if (end_trial(version)) reload_web_views();
  });
}

bool Screens::end_trial(std::optional<std::string> version) {
  std::optional<ActiveBundle> fallback;
  {
    std::lock_guard hold(state_mutex_);
    // Without a version any running trial ends; with one, only that version's. A watchdog firing
    // after confirm_trial finds no trial and returns false, so nothing is reloaded.
    if (!disk_.trial || (version && disk_.trial->version != *version)) return false;
    const std::string ended = disk_.trial->version;
    disk_.trial.reset();
    mark_bad(disk_, ended);
    (void)write_state(disk_);
    if (disk_.current) fallback = load_bundle(*disk_.current);
  }
  set_active_bundle(std::move(fallback));
  return true;
}

bool Screens::apply_pending_bundle() {
  std::optional<ActiveBundle> bundle;
  std::string version;
  {
    std::lock_guard hold(state_mutex_);
    if (!disk_.pending) return false;
    version = *disk_.pending;
    // Cleared before the load, so a pending bundle that cannot be loaded is not tried again at the
    // next start.
    disk_.pending.reset();
    bundle = load_bundle(version);
    // A trial that was there is dropped, not condemned; an unloadable pending
    // bundle is dropped too.
    if (bundle) disk_.trial = Trial{version, 1};
    (void)write_state(disk_);
  }
  if (!bundle) return false;
  set_active_bundle(std::move(bundle));
  watch_trial(version);
  return true;
}

void Screens::confirm_trial() {
  {
    std::lock_guard hold(state_mutex_);
    // Once the watchdog or a failure has ended the trial, a late confirmation changes nothing and
    // cannot bring the condemned version back.
    if (!disk_.trial) return;
    disk_.current = disk_.trial->version;
    disk_.trial.reset();
    (void)write_state(disk_);
  }
  // What is served does not change: it already is the trial's bundle.
  jobs_->run_after(std::chrono::milliseconds(0), [this] { sweep_store(); });
}

bool Screens::fail_trial() {
  return end_trial(std::nullopt);
}

// ---- network check ----

platform::HttpResult<std::string> Screens::download_capped(const std::string& url,
                                                           std::size_t max_bytes) const {
  auto client = platform::HttpClient::make(platform::HttpClientSettings{
      .user_agent = std::string(kUserAgent),
      .connect_timeout = kConnectTimeout,
      .request_timeout = kRequestTimeout,
      .max_response_bytes = max_bytes + 1,  // one byte more shows a body that is too long
      .https_only = true,
      .test_ca_file = settings_.test_ca_file,
  });
  if (!client) return std::unexpected(client.error());
  auto response = client->get(url);
  if (!response) return std::unexpected(response.error());
  const auto too_long = [&] {
    return platform::HttpError{platform::HttpFailure::Transfer, "the body is over the limit"};
  };
  if (response->status < 200 || response->status > 299) {
    return std::unexpected(platform::HttpError{platform::HttpFailure::Transfer, "status"});
  }
  if (const auto length = response->header("content-length")) {
    // An announced length over the limit fails however much arrived.
    std::uint64_t announced = 0;
    // Only a header that is a whole number within range is trusted to refuse the body; otherwise
    // the size test below decides.
    const auto [end, ec] =
        std::from_chars(length->data(), length->data() + length->size(), announced);
    if (ec == std::errc() && end == length->data() + length->size() && announced > max_bytes) {
      return std::unexpected(too_long());
    }
  }
  // With a limit of 14 bytes the client may take 15, and 15 > 14 fails. A body that is too short
  // passes here and is left to the caller's own check.
  if (response->body_truncated || response->body.size() > max_bytes) {
    return std::unexpected(too_long());
  }
  return std::move(response->body);
}

CheckResult Screens::check_for_bundle() {
  // Held to the end so that a sweep cannot delete objects stored by this check before the state
  // names their bundle.
  std::lock_guard store(store_mutex_);
  Version base = built_in_;
  std::vector<std::string> bad;
  {
    std::lock_guard hold(state_mutex_);
    // Answered before the interval test, so a pending bundle costs no request and does not reset
    // the timer.
    if (disk_.pending) return *disk_.pending;
    // An offer must beat everything in use: with a built-in 1.2.0, current 1.3.0 and trial 1.4.0
    // the base becomes 1.4.0.
    raise_to(base, disk_.current);
    if (disk_.trial) raise_to(base, disk_.trial->version);
    bad = disk_.bad;
  }
  const platform::MonotonicInstant now = clock_.monotonic_now();
  // Exactly 900 seconds is enough for a new request. The time is kept in memory only, so a
  // restarted program may ask at once.
  if (last_check_ && now - *last_check_ < kCheckInterval) return std::nullopt;
  last_check_ = now;  // before any request, so a failed check counts too

  const std::string latest =
      settings_.bundle_base_url + "/api-" + std::to_string(kShellApi) + "/latest.json";
  auto envelope = download_capped(latest, kMaxEnvelopeBytes);
  if (!envelope) return std::unexpected(CheckFault::Download);
  auto offered = verify_envelope(*envelope, settings_.bundle_public_key);
  if (!offered) return std::unexpected(CheckFault::Envelope);
  const std::string offered_text = version_text(offered->version);
  if (!(offered->version > base) || std::find(bad.begin(), bad.end(), offered_text) != bad.end()) {
    return std::nullopt;
  }
  return check_offered(*envelope, *offered);
}

// Fetches what the store lacks of an offered bundle, then records it as pending.
CheckResult Screens::check_offered(const std::string& envelope, const ActiveBundle& offered) {
  // The order is objects, envelope, state. A failure part-way leaves only files that no recorded
  // version names, which a later check can reuse or a sweep removes.
  const auto fallback = embedded();
  if (!fallback) return std::unexpected(CheckFault::NoEmbedded);
  for (const auto& [path, entry] : offered.files) {
    const auto object = store_path({kObjectsFolderName, entry.sha256});
    if (!object) return std::unexpected(CheckFault::NoStore);
    // Presence is enough here, as the content is checked when it is served.
    if (entry_exists(*object)) continue;
    // A file the program already carries is taken from the embedded assets.
    std::optional<std::string> bytes = fallback->lookup("/" + path);
    // Having the path is not enough: the embedded file must match the entry's size and hash, or it
    // is downloaded.
    if (!bytes || !object_matches(*bytes, entry)) {
      auto downloaded = download_capped(settings_.bundle_base_url + "/objects/" + entry.sha256,
                                        static_cast<std::size_t>(entry.size));
      if (!downloaded || !object_matches(*downloaded, entry)) {
        return std::unexpected(CheckFault::Object);
      }
      bytes = std::move(*downloaded);
    }
    if (!write_file_replacing(*object, *bytes)) return std::unexpected(CheckFault::Write);
  }
  const std::string version = version_text(offered.version);
  const auto manifest_path = store_path({kBundlesFolderName, bundle_file_name(offered.version)});
  // Stored exactly as received, because load_bundle verifies the signature again on each load.
  if (!manifest_path || !write_file_replacing(*manifest_path, envelope)) {
    return std::unexpected(CheckFault::Write);
  }
  std::lock_guard hold(state_mutex_);
  disk_.pending = version;
  // The in-memory pending stays set even when the state could not be written.
  if (!write_state(disk_)) return std::unexpected(CheckFault::Write);
  return version;
}

// ---- sweep ----

void Screens::sweep_store() {
  std::lock_guard store(store_mutex_);
  std::vector<std::string> keep_versions;
  {
    // The state lock is dropped before the envelopes are read. A new pending version comes from
    // check_offered, which needs the store lock held here, so none can appear unnoticed meanwhile.
    std::lock_guard hold(state_mutex_);
    if (disk_.current) keep_versions.push_back(*disk_.current);
    if (disk_.pending) keep_versions.push_back(*disk_.pending);
    if (disk_.trial) keep_versions.push_back(disk_.trial->version);
  }
  std::set<std::string> keep_bundles;
  std::set<std::string> keep_objects;
  for (const std::string& version : keep_versions) {
    const auto bundle = load_bundle(version);
    // A version that no longer loads adds nothing to the keep sets, so its envelope goes, along
    // with objects no other kept bundle shares.
    if (!bundle) continue;
    keep_bundles.insert(bundle_file_name(bundle->version));
    for (const auto& [path, entry] : bundle->files) keep_objects.insert(entry.sha256);
  }
  const auto bundles = store_path({kBundlesFolderName});
  const auto objects = store_path({kObjectsFolderName});
  if (bundles) delete_unkept(*bundles, keep_bundles);
  if (objects) delete_unkept(*objects, keep_objects);
}

}  // namespace tavoro::desktop::screens
