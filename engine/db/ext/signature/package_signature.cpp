// Who made a package and whether it changed since: the provenance's hash is
// recomputed over the package's content, the signed message rebuilt from the
// provenance, and the signature tried under each trusted key, the maker's
// first. A factory package must also be for this business and not expired.
#include <nlohmann/json.hpp>

#include "db/base/store.hpp"
#include "db/ext/ext.hpp"
#include "db/ext/signature/ed25519.hpp"
#include "ext/manifest_hash.hpp"

namespace tavoro::db {
namespace {

// Decides whether a package was signed by the maker or by the factory, or refuses it.
// read_provenance turns the stored values into a Provenance, package_hash ties its sha256 to the
// content, and signed_message ties the signature to that hash and the other provenance values. The
// signature thus covers the content only through the hash, and both checks are needed. Trusted
// keys and the factory's business come from the PackageTrust held in the books. The business and
// the expiry are relied on only after a factory key has verified the message that contains them.
struct Provenance {
  std::string by;
  std::string org;
  std::uint32_t catalogue = 0;
  std::string engine;
  std::string sha256;
  std::string signature;
  std::string expires;
};

// The order is part of the format: the array form has no names, and read_provenance picks values
// by these positions, with catalogue at index 2.
constexpr const char* kProvenanceMembers[] = {"by",     "org",       "catalogue", "engine",
                                              "sha256", "signature", "expires"};

core::EngineError provenance_refusal(std::string_view message) {
  return ext_refusal(ExtRefusalCode::PackageUnsigned, message);
}

// The seven values in member order, from the object form or the array form.
std::optional<std::vector<core::Json>> provenance_values(const core::Json& value) {
  std::vector<core::Json> values;
  if (value.is_array()) {
    // A shorter or longer array is refused whole, since its positions could no longer be matched
    // to members.
    if (value.size() != std::size(kProvenanceMembers)) return std::nullopt;
    for (const core::Json& item : value) values.push_back(item);
    return values;
  }
  // With the size fixed at seven and each name found below, no extra member can be present. Eight
  // members fail here; seven with one misnamed fail in the loop.
  if (!value.is_object() || value.size() != std::size(kProvenanceMembers)) return std::nullopt;
  for (const char* member : kProvenanceMembers) {
    const auto found = value.find(member);
    if (found == value.end()) return std::nullopt;
    values.push_back(*found);
  }
  return values;
}

// A whole number from 0 to 2^32 - 1, however the value holds it.
std::optional<std::uint32_t> catalogue_pin(const core::Json& value) {
  // The range is tested on 64 bits before the cast, because 4294967296 would otherwise wrap to 0.
  if (value.is_number_unsigned() && value.get<std::uint64_t>() <= UINT32_MAX)
    return static_cast<std::uint32_t>(value.get<std::uint64_t>());
  // The JSON library also calls unsigned values integers, so those are excluded here. This branch
  // takes numbers held as signed, as one built from a C++ int is, and turns away -1. A fraction
  // type such as 3.0 matches neither branch.
  if (value.is_number_integer() && !value.is_number_unsigned() && value.get<std::int64_t>() >= 0 &&
      value.get<std::int64_t>() <= std::int64_t{UINT32_MAX})
    return static_cast<std::uint32_t>(value.get<std::int64_t>());
  return std::nullopt;
}

// Any defect in shape or type gives an empty result, which the caller reports as a package without
// a signature.
std::optional<Provenance> read_provenance(const core::Json& package) {
  const auto member = package.find("provenance");
  if (member == package.end()) return std::nullopt;
  const std::optional<std::vector<core::Json>> values = provenance_values(*member);
  if (!values) return std::nullopt;
  const std::optional<std::uint32_t> catalogue = catalogue_pin((*values)[2]);
  if (!catalogue) return std::nullopt;
  // Covers each position but 2, the catalogue number read above. text() relies on this check,
  // because get<std::string>() throws on any other type.
  for (std::size_t i : {0u, 1u, 3u, 4u, 5u, 6u}) {
    if (!(*values)[i].is_string()) return std::nullopt;
  }
  const auto text = [&values](std::size_t i) { return (*values)[i].get<std::string>(); };
  return Provenance{.by = text(0),
                    .org = text(1),
                    .catalogue = *catalogue,
                    .engine = text(3),
                    .sha256 = text(4),
                    .signature = text(5),
                    .expires = text(6)};
}

core::Json package_member_or(const core::Json& package, const char* name, core::Json absent) {
  const auto found = package.find(name);
  // The default replaces a missing member only; one that is present as null stays null.
  return found == package.end() ? absent : *found;
}

// Only the content is covered: the provenance, and any other member, is not.
core::Result<std::string> package_hash(const core::Json& package) {
  core::Json content = core::Json::object();
  // The defaults make a package without tests or docs hash the same as one with an empty list and
  // an empty object. Adding a member here would change the hash of every package already signed.
  content["format"] = package_member_or(package, "format", nullptr);
  content["manifest"] = package_member_or(package, "manifest", nullptr);
  content["tests"] = package_member_or(package, "tests", core::Json::array());
  content["docs"] = package_member_or(package, "docs", core::Json::object());
  return ext::canonical_sha256(content);
}

// Rebuilds the text the signer signed, which must match byte for byte. The signature is left out,
// as it can't cover itself. Changing a member or the purpose text would make existing signatures
// fail.
core::Result<std::string> signed_message(const Provenance& provenance) {
  core::Json message = core::Json::object();
  message["purpose"] = "tavoro-block/1";
  message["by"] = provenance.by;
  message["org"] = provenance.org;
  message["catalogue"] = provenance.catalogue;
  message["engine"] = provenance.engine;
  message["sha256"] = provenance.sha256;
  message["expires"] = provenance.expires;
  return ext::canonical_json(message);
}

// Takes both letter cases; -1 marks a character that is no hex digit.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<Ed25519Signature> read_signature(std::string_view hex) {
  Ed25519Signature signature{};
  // 64 bytes need exactly 128 digits, which also keeps both reads in the loop within the text.
  if (hex.size() != signature.size() * 2) return std::nullopt;
  for (std::size_t i = 0; i < signature.size(); ++i) {
    const int high = hex_digit(hex[2 * i]);
    const int low = hex_digit(hex[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // The high digit comes first: "a3" is 10 * 16 + 3 = 163.
    signature[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return signature;
}

bool blank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos;
}

// An empty key list verifies nothing, so having no trusted keys leads to a refusal.
bool any_key_verifies(const std::vector<Ed25519PublicKey>& keys, const Ed25519Signature& signature,
                      std::string_view message) {
  for (const Ed25519PublicKey& key : keys) {
    if (ed25519_verifies(signature, message, key)) return true;
  }
  return false;
}

// An expiry's first ten bytes are its date; a tenth byte inside a character
// (a continuation byte follows it) is no date.
bool expired(std::string_view expires, std::string_view today) {
  // Anything too short to hold a date counts as expired, so an unreadable expiry never extends a
  // package's life.
  if (expires.size() < 10) return true;
  if (expires.size() > 10 && (static_cast<unsigned char>(expires[10]) & 0xC0) == 0x80) return true;
  // Dates in YYYY-MM-DD form sort as text in date order. The last day still counts: an expiry of
  // 2024-03-01 holds on that day and has passed on 2024-03-02.
  return expires.substr(0, 10) < today;
}

}  // namespace

// The checks run in a fixed order, and the first that fails decides the message: signature
// present, content unchanged, signature readable, key trusted, right business, not expired.
core::Result<PackageSigner> verify_package_signature(BooksContext& books, const core::Json& package,
                                                     BooksTodayRead books_today) {
  const std::optional<Provenance> provenance =
      package.is_object() ? read_provenance(package) : std::nullopt;
  if (!provenance || blank(provenance->signature))
    return std::unexpected(provenance_refusal("This package carries no signature."));
  const std::string hash = TAVORO_TRY(package_hash(package));
  // Compared as exact text, so the stored hash must use the same letter case as the computed one.
  if (hash != provenance->sha256)
    return std::unexpected(ext_refusal("This package changed after it was signed."));
  const std::optional<Ed25519Signature> signature = read_signature(provenance->signature);
  if (!signature)
    return std::unexpected(provenance_refusal("This package's signature can't be read."));
  const std::string message = TAVORO_TRY(signed_message(*provenance));
  // Copied, so the keys cannot change while they are tried.
  const PackageTrust* held = books.find_state<PackageTrust>();
  const PackageTrust trust = held ? *held : PackageTrust{};
  // Returns before the business and expiry checks, so neither applies to a package the maker
  // signed.
  if (any_key_verifies(trust.maker_keys, *signature, message)) return PackageSigner::Maker;
  if (!any_key_verifies(trust.factory_keys, *signature, message))
    return std::unexpected(provenance_refusal(
        "This package is not signed by Morvanta or by the factory for this business."));
  // With no factory business set, a factory signature is refused even though its key verified.
  if (!trust.factory_org || *trust.factory_org != provenance->org)
    return std::unexpected(provenance_refusal(
        "This package was made for another business. Submit it through the factory again."));
  // The day is read only for factory packages, so a failure to read it can't stop one signed by
  // the maker.
  const std::string today = TAVORO_TRY(books_today(books));
  if (expired(provenance->expires, today))
    return std::unexpected(
        ext_refusal(ExtRefusalCode::PackageExpired, "This factory package has expired."));
  return PackageSigner::Factory;
}

std::string_view package_signer_name(PackageSigner signer) {
  return signer == PackageSigner::Factory ? "factory" : "morvanta";
}

}  // namespace tavoro::db
