#include "etims-agent/agent/takeover.hpp"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <system_error>

#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "etims-agent/agent/device_setup.hpp"
#include "etims-agent/agent/pending_setup.hpp"
#include "etims-agent/ledger/cloud_ledger.hpp"
#include "etims-agent/records/init_records.hpp"
#include "etims-agent/records/records.hpp"
#include "etims-agent/station/device_status.hpp"

namespace tavoro::etims {
namespace {

// The operating system's reason is never shown: the user can only open KRA's
// client and finish it.
EtimsAgentError incomplete_kra_client_file() {
  return EtimsAgentError::invalid_input(
      "KRA's eTIMS Client installation file is missing or incomplete. Open the KRA client and "
      "finish setting it up first.");
}

// The device record carries the station keys: its bytes go as soon as they are read.
void wipe_record_bytes(std::string& bytes) {
  volatile char* at = bytes.data();
  for (std::size_t i = 0; i < bytes.size(); ++i) at[i] = 0;
  bytes.clear();
}

bool is_well_formed_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    if (!core::next_code_point(text, at)) return false;
  }
  return true;
}

int record_hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<std::string> form_decoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%') {
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = record_hex_digit(text[i + 1]);
      const int low = record_hex_digit(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool is_digit_text(std::string_view text) {
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return !text.empty();
}

bool is_real_date(int day, int month, int year) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

int two_digits(std::string_view text, std::size_t at) {
  return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

// DDMMYYYY of "DDMMYYYY HH:MM"; none when it is not a real date and time.
std::optional<std::string> pos_install_day(std::string_view text) {
  if (text.size() != 14 || text[8] != ' ' || text[11] != ':' || !is_digit_text(text.substr(0, 8)) ||
      !is_digit_text(text.substr(9, 2)) || !is_digit_text(text.substr(12, 2))) {
    return std::nullopt;
  }
  const int year = two_digits(text, 4) * 100 + two_digits(text, 6);
  if (!is_real_date(two_digits(text, 0), two_digits(text, 2), year) || two_digits(text, 9) > 23 ||
      two_digits(text, 12) > 59) {
    return std::nullopt;
  }
  return std::string(text.substr(0, 8));
}

// The installation's own date, none without one; the incomplete-file error
// for a value of another kind or a text that does not read.
AgentResult<std::optional<std::string>> settings_install_date(const core::Json& settings) {
  if (!settings.is_object()) return std::optional<std::string>();
  const auto it = settings.find("PosInstallDate");
  if (it == settings.end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string()) return std::unexpected(incomplete_kra_client_file());
  const std::string_view text = core::trim_ascii_blanks(it->get_ref<const std::string&>());
  if (text.empty()) return std::optional<std::string>();
  auto day = pos_install_day(text);
  if (!day) return std::unexpected(incomplete_kra_client_file());
  return day;
}

}  // namespace

std::optional<std::filesystem::path> kra_client_folder(const char* xdg_data_home,
                                                       const char* home) {
  if (xdg_data_home != nullptr && *xdg_data_home == '/') {
    return std::filesystem::path(xdg_data_home) / kKraClientFolder;
  }
  if (home != nullptr && *home == '/') {
    return std::filesystem::path(home) / ".local" / "share" / kKraClientFolder;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> default_kra_client_folder() {
  return kra_client_folder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

std::optional<KraClientFile> KraClientFile::open(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error) || error) return std::nullopt;
  // Read-only and unlocked, so KRA's client may keep it open and go on writing.
  auto stream = std::make_unique<std::ifstream>(path, std::ios::binary);
  if (!stream->is_open()) return std::nullopt;
  stream->seekg(0, std::ios::end);
  const std::streamoff size = stream->tellg();
  if (!*stream || size < 0) return std::nullopt;
  return KraClientFile(std::move(stream), static_cast<std::int64_t>(size));
}

KraClientFile::KraClientFile(std::unique_ptr<std::ifstream> stream, std::int64_t size)
    : stream_(std::move(stream)), size_(size) {}
KraClientFile::KraClientFile(KraClientFile&&) noexcept = default;
KraClientFile& KraClientFile::operator=(KraClientFile&&) noexcept = default;
KraClientFile::~KraClientFile() = default;

std::optional<std::string> KraClientFile::read_at(std::int64_t offset, std::int64_t count) const {
  if (!stream_ || offset < 0 || count < 0) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(count), '\0');
  stream_->clear();
  stream_->seekg(static_cast<std::streamoff>(offset));
  stream_->read(bytes.data(), static_cast<std::streamsize>(count));
  if (!*stream_ || stream_->gcount() != static_cast<std::streamsize>(count)) return std::nullopt;
  return bytes;
}

AgentResult<core::RawJson> read_kra_client_record(const KraClientFile& file,
                                                  KraClientRecordPlace place) {
  if (file.size() < place.length_offset + kKraClientLengthBytes) {
    return std::unexpected(incomplete_kra_client_file());
  }
  const auto length = file.read_at(place.length_offset, kKraClientLengthBytes);
  if (!length || !is_digit_text(*length)) return std::unexpected(incomplete_kra_client_file());
  std::int64_t n = 0;
  for (const char c : *length) {
    n = n * 10 + (c - '0');
    if (n > kMaxKraClientRecordBytes) return std::unexpected(incomplete_kra_client_file());
  }
  if (n < 1 || place.text_offset + n > file.size()) {
    return std::unexpected(incomplete_kra_client_file());
  }
  auto text = file.read_at(place.text_offset, n);
  if (!text) return std::unexpected(incomplete_kra_client_file());
  auto decoded = is_well_formed_utf8(*text) ? form_decoded(*text) : std::nullopt;
  wipe_record_bytes(*text);
  if (!decoded) return std::unexpected(incomplete_kra_client_file());
  const bool utf8 = is_well_formed_utf8(*decoded);
  core::Json value = utf8 ? core::parse_json(*decoded) : core::Json();
  wipe_record_bytes(*decoded);
  if (!utf8 || value.is_discarded()) return std::unexpected(incomplete_kra_client_file());
  return core::RawJson(std::move(value));
}

AgentResult<EtimsDeviceStatus> import_kra_client_install(
    EtimsAgent& agent, const ImportPaypoint& request,
    const std::optional<std::filesystem::path>& folder) {
  const std::lock_guard<std::mutex> issuing(agent.issuing_lock());
  if (!request.consent) {
    return std::unexpected(
        EtimsAgentError::invalid_input("Allow Tavoro to read the KRA Client installation first."));
  }
  const auto existing = TAVORO_TRY(agent.store().load_agent_device());
  if (existing) {
    return std::unexpected(
        EtimsAgentError::invalid_input("eTIMS is already set up on this computer."));
  }
  // A takeover never resumes a parked set-up: that is the set-up command's.
  const auto pending = TAVORO_TRY(etims_pending_setup(agent));
  if (pending) {
    return std::unexpected(EtimsAgentError::invalid_input("Finish or cancel the eTIMS setup for " +
                                                          pending->tin + " branch " +
                                                          pending->bhf_id + " first."));
  }
  TAVORO_TRY(check_api_base(request.api_base));
  if (!folder) {
    return std::unexpected(EtimsAgentError::invalid_input(
        "KRA's eTIMS Client installation is not available on this computer."));
  }
  const std::filesystem::path path = *folder / kKraClientFile;
  const std::int64_t now = agent.clock().now_ms();

  InitInfoVO info;
  std::optional<std::string> install_day;
  {
    const auto file = KraClientFile::open(path);
    if (!file || file->size() > kMaxKraClientFileBytes) {
      return std::unexpected(incomplete_kra_client_file());
    }
    const core::RawJson device = TAVORO_TRY(read_kra_client_record(*file, kKraClientDeviceRecord));
    auto read = read_record<InitInfoVO>(device.value());
    if (!read) return std::unexpected(incomplete_kra_client_file());
    info = std::move(*read);
    const core::RawJson settings =
        TAVORO_TRY(read_kra_client_record(*file, kKraClientSettingsRecord));
    install_day = TAVORO_TRY(settings_install_date(settings.value()));
  }  // the file is closed before anything is written

  Setup details{request.api_base, "production", info.tin,
                info.bhf_id,      info.dvc_id,  request.device_name};
  const std::string install_date = install_day ? *install_day : kra_install_date(now);
  TAVORO_TRY(
      setup_etims_device(agent, std::move(details), std::move(info), install_date, std::nullopt));
  return agent_device_status(agent);
}

AgentResult<EtimsDeviceStatus> import_kra_client_install(EtimsAgent& agent,
                                                         const ImportPaypoint& request) {
  return import_kra_client_install(agent, request, default_kra_client_folder());
}

}  // namespace tavoro::etims
