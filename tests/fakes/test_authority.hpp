// A certificate authority made at test time, and a server certificate from it for
// 127.0.0.1 and localhost, written as PEM files into a folder the caller owns.
// Clients under test trust the authority only through their test CA setting.
#pragma once

#include <filesystem>

namespace tavoro::fakes {

struct TestAuthority {
  std::filesystem::path ca_cert;      // the authority's certificate (what clients trust)
  std::filesystem::path server_cert;  // subject alternative names IP:127.0.0.1, DNS:localhost
  std::filesystem::path server_key;   // mode 0600

  // Fresh P-256 keys, valid from a minute ago for one day. Throws on failure.
  static TestAuthority create(const std::filesystem::path& folder);
};

}  // namespace tavoro::fakes
