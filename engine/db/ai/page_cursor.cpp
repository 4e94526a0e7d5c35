#include "db/ai/page_cursor.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <span>
#include <vector>

#include "core/base64.hpp"
#include "core/compact_json.hpp"
#include "core/result.hpp"
#include "core/seal/chacha20_poly1305.hpp"
#include "core/seal/seal_bytes.hpp"
#include "core/sha256.hpp"

namespace tavoro::db {
namespace {

using core::seal::Bytes;
using core::seal::ByteView;

CursorSeal::Key derived_key(const CursorSeal::Key& key, std::string_view use) {
  const std::string_view bytes(reinterpret_cast<const char*>(key.data()), key.size());
  return core::hkdf_sha256(bytes, use);
}

ByteView bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// What the seal binds besides the parts: the read, so that no other read opens it.
std::string associated_data(std::string_view read) {
  return "tavoro assistant cursor\n" + std::string(read);
}

struct SessionSeal {
  std::optional<CursorSeal> seal;
};

// Each pager's mark before its cursors' sealed bytes (outside base64's
// alphabet, so no cursor reads as another's), and where its cursors go.
struct PlaceMark {
  CursorPlace place;
  std::string_view mark;
  std::string_view goes;
};

constexpr PlaceMark kPlaceMarks[] = {
    {CursorPlace::ListRead, "list.",
     "This cursor pages the list read that gave it: pass it as filter.cursor of that read, with "
     "its other arguments as they were."},
    {CursorPlace::Metric, "metric.",
     "This cursor pages the aiMetric read that gave it: pass it as filter.cursor of that "
     "aiMetric read, with its other arguments as they were."},
    {CursorPlace::Execute, "execute.",
     "This cursor pages the aiExecute call that gave it: pass it as {\"cursor\": ...}, the third "
     "argument of that aiExecute call, with its method and arguments as they were."},
};

const PlaceMark& mark_of(CursorPlace place) {
  for (const PlaceMark& mark : kPlaceMarks) {
    if (mark.place == place) return mark;
  }
  return kPlaceMarks[0];
}

}  // namespace

CursorSeal::CursorSeal(const Key& key)
    : cipher_key_(derived_key(key, "cursor cipher")),
      nonce_key_(derived_key(key, "cursor nonce")) {}

// The nonce is a keyed digest of what is sealed: the same parts of the same
// read seal alike, and two different ones never share a nonce.
std::string CursorSeal::seal(CursorPlace place, std::string_view read,
                             const core::Json& parts) const {
  const std::string plain = core::compact_json(parts);
  const std::string associated = associated_data(read);
  const core::Sha256Digest digest = core::hmac_sha256(nonce_key_, associated + '\n' + plain);
  const ByteView nonce(digest.data(), core::seal::kAeadNonceSize);
  const Bytes sealed =
      core::seal::aead_seal(cipher_key_, nonce, bytes_of(plain), bytes_of(associated));
  Bytes whole(nonce.begin(), nonce.end());
  whole.insert(whole.end(), sealed.begin(), sealed.end());
  return std::string(mark_of(place).mark) +
         core::base64_encode(std::span<const std::uint8_t>(whole));
}

core::Result<core::Json> CursorSeal::open(CursorPlace place, std::string_view read,
                                          std::string_view text, std::size_t count) const {
  const auto refused = [] { return std::unexpected(core::invalid_input(kUseTheCursor)); };
  const std::string_view own = mark_of(place).mark;
  if (!text.starts_with(own)) {
    for (const PlaceMark& other : kPlaceMarks) {
      if (text.starts_with(other.mark)) return std::unexpected(core::invalid_input(other.goes));
    }
    return refused();
  }
  text.remove_prefix(own.size());
  const std::optional<std::vector<std::uint8_t>> whole = core::base64_decode(text);
  if (!whole || whole->size() < core::seal::kAeadNonceSize + core::seal::kAeadTagSize) {
    return refused();
  }
  const ByteView all(*whole);
  const std::optional<Bytes> plain = core::seal::aead_open(
      cipher_key_, all.first(core::seal::kAeadNonceSize), all.subspan(core::seal::kAeadNonceSize),
      bytes_of(associated_data(read)));
  if (!plain) return refused();
  core::Json parts = core::parse_json(
      std::string_view(reinterpret_cast<const char*>(plain->data()), plain->size()));
  if (!parts.is_array() || parts.size() != count) return refused();
  return parts;
}

const CursorSeal& book_cursor_seal(BooksContext& books) {
  SessionSeal& session = books.state<SessionSeal>();
  if (!session.seal) {
    // The system's secure source (natively and, through WASI, in the page):
    // the host's ids are the records' own and follow a sequence in tests.
    std::random_device device;
    CursorSeal::Key key{};
    for (std::size_t at = 0; at < key.size(); at += sizeof(std::random_device::result_type)) {
      const std::random_device::result_type value = device();
      for (std::size_t i = 0; i < sizeof value && at + i < key.size(); ++i) {
        key[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
      }
    }
    session.seal.emplace(key);
    core::seal::wipe(key.data(), key.size());
  }
  return *session.seal;
}

}  // namespace tavoro::db
