// The key file is read and made on first use, not at open: most runs of the tool
// never touch a sealed secret.
#include "book_sealer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <utility>

#include "core/result.hpp"
#include "core/seal/seal_bytes.hpp"
#include "db/base/sync/key_sealer.hpp"
#include "host_services.hpp"

namespace tavoro::tools {
namespace {

using core::seal::SecretBytes;

constexpr std::string_view kKeyFileUnusable =
    "The key file beside these books can't be read or made. Check that its folder is yours and "
    "that only you may read the file, then try again.";

core::EngineError key_file_error() {
  return core::keychain_unavailable(kKeyFileUnusable);
}

// Reads all of a descriptor's key, or none when it is not exactly one key.
std::optional<SecretBytes> read_key(int fd) {
  SecretBytes key(db::kMetaSealingKeyBytes + 1);
  std::size_t got = 0;
  while (got < key.size()) {
    const ssize_t read_now = ::read(fd, key.data() + got, key.size() - got);
    if (read_now < 0 && errno == EINTR) continue;
    if (read_now <= 0) break;
    got += static_cast<std::size_t>(read_now);
  }
  if (got != db::kMetaSealingKeyBytes) return std::nullopt;
  return SecretBytes(core::seal::Bytes(key.data(), key.data() + got));
}

// The stored key; none when there is no key file.
core::Result<std::optional<SecretBytes>> load_key(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    return std::unexpected(key_file_error());
  }
  struct stat info {};
  const bool private_file = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                            (info.st_mode & (S_IRWXG | S_IRWXO)) == 0 && info.st_uid == ::geteuid();
  std::optional<SecretBytes> key = private_file ? read_key(fd) : std::nullopt;
  ::close(fd);
  if (!key) return std::unexpected(key_file_error());
  return std::optional<SecretBytes>(std::move(*key));
}

bool write_all(int fd, const SecretBytes& key) {
  std::size_t put = 0;
  while (put < key.size()) {
    const ssize_t wrote = ::write(fd, key.data() + put, key.size() - put);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    put += static_cast<std::size_t>(wrote);
  }
  return ::fsync(fd) == 0;
}

// A fresh key written whole under a name of its own and then linked into place,
// so a second process making one at the same time finds either no key file or a
// whole one, and the first link wins.
core::Result<SecretBytes> load_or_make_key(const std::filesystem::path& file) {
  std::optional<SecretBytes> known = TAVORO_TRY(load_key(file));
  if (known) return std::move(*known);
  SecretBytes fresh(db::kMetaSealingKeyBytes);
  fill_random({fresh.data(), fresh.size()});
  const std::filesystem::path draft = file.string() + "." + random_uuid_v4();
  const int fd = ::open(draft.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) return std::unexpected(key_file_error());
  const bool written = write_all(fd, fresh);
  const bool closed = ::close(fd) == 0;
  const bool linked =
      written && closed && (::link(draft.c_str(), file.c_str()) == 0 || errno == EEXIST);
  ::unlink(draft.c_str());
  if (!linked) return std::unexpected(key_file_error());
  std::optional<SecretBytes> stored = TAVORO_TRY(load_key(file));
  if (!stored) return std::unexpected(key_file_error());
  return std::move(*stored);
}

// The book's path from the root; as given when the working folder is gone.
std::filesystem::path absolute_book(const std::filesystem::path& book) {
  std::error_code failed;
  std::filesystem::path whole = std::filesystem::absolute(book, failed);
  return failed ? book : whole;
}

std::string business_of(const std::filesystem::path& book) {
  return absolute_book(book).parent_path().filename().string();
}

}  // namespace

std::filesystem::path sealing_key_path(const std::filesystem::path& book) {
  return absolute_book(book).parent_path().parent_path() / std::string(kSealingKeyFileName);
}

db::MetaSealer book_file_sealer(const std::filesystem::path& book) {
  const std::filesystem::path file = sealing_key_path(book);
  const std::string business = business_of(book);
  const auto random = [](std::span<std::uint8_t> out) { fill_random(out); };
  db::MetaSealer sealer;
  sealer.seal = [file, business, random](std::string_view meta_key,
                                         std::string_view plain) -> core::Result<std::string> {
    SecretBytes key = TAVORO_TRY(load_or_make_key(file));
    return db::key_meta_sealer(std::move(key), business, random).seal(meta_key, plain);
  };
  sealer.open = [file, business, random](
                    std::string_view meta_key,
                    std::string_view sealed) -> core::Result<std::optional<std::string>> {
    std::optional<SecretBytes> key = TAVORO_TRY(load_key(file));
    if (!key) return std::nullopt;
    return db::key_meta_sealer(std::move(*key), business, random).open(meta_key, sealed);
  };
  return sealer;
}

}  // namespace tavoro::tools
