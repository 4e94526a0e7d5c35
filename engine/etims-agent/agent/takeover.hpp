// Taking over the device of KRA's own eTIMS Client on this computer: KRA
// initialises a device once, so a business that already runs KRA's client
// brings its identity, station keys and last numbers from the client's
// installation file instead of asking KRA again. The file is KRA's: it is only
// ever opened for reading, once, and only its two records below are read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/raw_json.hpp"
#include "etims-agent/agent/etims_agent.hpp"
#include "etims-agent/agent_error.hpp"
#include "etims-agent/records/status_records.hpp"

namespace tavoro::etims {

inline constexpr std::string_view kKraClientFolder = "EBM2x";
inline constexpr std::string_view kKraClientFile = "RRA_EBM2x.db.RraSdc";
inline constexpr std::int64_t kMaxKraClientFileBytes = 16'777'216;
inline constexpr std::int64_t kKraClientLengthBytes = 20;
inline constexpr std::int64_t kMaxKraClientRecordBytes = 65'536;
// Where the two records of the file are: the offset of its length field, of its text.
struct KraClientRecordPlace {
  std::int64_t length_offset = 0;
  std::int64_t text_offset = 0;
};
inline constexpr KraClientRecordPlace kKraClientDeviceRecord{100, 200};
inline constexpr KraClientRecordPlace kKraClientSettingsRecord{6100, 6200};

// The takeover command's request.
struct ImportPaypoint {
  bool consent = false;
  std::string api_base;
  std::string device_name;
  bool operator==(const ImportPaypoint&) const = default;
};

// The folder that holds the client's file: "EBM2x" in the user's data folder,
// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share. None
// when neither is given.
std::optional<std::filesystem::path> kra_client_folder(const char* xdg_data_home, const char* home);
std::optional<std::filesystem::path> default_kra_client_folder();  // from the environment

// The client's file, open for reading only; nothing of it is ever written.
class KraClientFile {
 public:
  // None when it cannot be opened, is not a plain file or its size does not read.
  static std::optional<KraClientFile> open(const std::filesystem::path& path);
  KraClientFile(KraClientFile&& other) noexcept;
  KraClientFile& operator=(KraClientFile&& other) noexcept;
  KraClientFile(const KraClientFile&) = delete;
  KraClientFile& operator=(const KraClientFile&) = delete;
  ~KraClientFile();

  std::int64_t size() const { return size_; }
  // Exactly `count` bytes from `offset`; none when the file gives fewer.
  std::optional<std::string> read_at(std::int64_t offset, std::int64_t count) const;

 private:
  KraClientFile(std::unique_ptr<std::ifstream> stream, std::int64_t size);
  std::unique_ptr<std::ifstream> stream_;  // reading moves its position only
  std::int64_t size_ = 0;
};

// The JSON value of one record: its 20 ASCII digits of length n (1 to 65,536),
// then n bytes of form-encoded UTF-8 ("+" a space, "%" and two hexadecimal
// digits one byte) that decode to UTF-8 JSON. Anything else is the incomplete
// file's INVALID_INPUT.
AgentResult<core::RawJson> read_kra_client_record(const KraClientFile& file,
                                                  KraClientRecordPlace place);

// The takeover command's body: it takes the agent's issuing lock itself. The
// client's file is looked for in `folder` (none: the installation is not on
// this computer).
AgentResult<EtimsDeviceStatus> import_kra_client_install(
    EtimsAgent& agent, const ImportPaypoint& request,
    const std::optional<std::filesystem::path>& folder);
// The same with the client's folder of this user.
AgentResult<EtimsDeviceStatus> import_kra_client_install(EtimsAgent& agent,
                                                         const ImportPaypoint& request);

}  // namespace tavoro::etims
