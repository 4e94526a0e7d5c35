// Making the test authority and the loopback server certificate with OpenSSL.
#include "fakes/test_authority.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace tavoro::fakes {
namespace {

// Makes a throwaway certificate authority and a server certificate under it, then writes them as
// PEM files. TestAuthority::create drives the order: the authority comes first, since the server
// certificate takes its issuer name, key identifier and signature from it. OpenSSL results pass
// through check_authority, which throws, and the owning pointers then free what was made so far.
// The authority's private key is not written out, so it ends with create.
struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
  void operator()(X509* c) const { X509_free(c); }
};
struct FileClose {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

void check_authority(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test authority: ") + what);
}

Key new_key() {
  Key key(EVP_EC_gen("P-256"));
  check_authority(key != nullptr, "key generation");
  return key;
}

void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  check_authority(ext != nullptr, "extension");
  const bool added = X509_add_ext(cert, ext, -1) == 1;
  // X509_add_ext stores a copy, so ext is freed here, ahead of the check that may throw.
  X509_EXTENSION_free(ext);
  check_authority(added, "adding an extension");
}

// A certificate for `subject_key` named `common_name`; self-signed when `issuer`
// is null.
Cert new_cert(EVP_PKEY* subject_key, const char* common_name, long serial, X509* issuer,
              EVP_PKEY* issuer_key) {
  Cert cert(X509_new());
  check_authority(cert != nullptr, "certificate");
  X509* c = cert.get();
  // Versions count from zero: 2 means X.509 v3, the one that can carry extensions.
  check_authority(X509_set_version(c, 2) == 1, "version");
  check_authority(ASN1_INTEGER_set(X509_get_serialNumber(c), serial) == 1, "serial");
  check_authority(X509_gmtime_adj(X509_getm_notBefore(c), -60) != nullptr, "not before");
  check_authority(X509_gmtime_adj(X509_getm_notAfter(c), 24L * 60 * 60) != nullptr, "not after");
  check_authority(X509_set_pubkey(c, subject_key) == 1, "public key");
  X509_NAME* name = X509_get_subject_name(c);
  check_authority(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                             reinterpret_cast<const unsigned char*>(common_name),
                                             -1, -1, 0) == 1,
                  "subject");
  X509* signer = issuer != nullptr ? issuer : c;
  // A self-signed certificate copies its own subject here, so the subject has to be set first.
  check_authority(X509_set_issuer_name(c, X509_get_subject_name(signer)) == 1, "issuer");
  // The hash is taken from the public key, which is why the key is set above. The identifier the
  // authority gets here is what keyid:always later copies into the server certificate.
  add_extension(c, signer, NID_subject_key_identifier, "hash");
  if (issuer == nullptr) {
    add_extension(c, signer, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(c, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    add_extension(c, signer, NID_authority_key_identifier, "keyid:always");
    add_extension(c, signer, NID_basic_constraints, "critical,CA:FALSE");
    add_extension(c, signer, NID_key_usage, "critical,digitalSignature");
    add_extension(c, signer, NID_ext_key_usage, "serverAuth");
    add_extension(c, signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  }
  // Comes last because the signature covers the fields and extensions set above; X509_sign returns
  // the signature's length, or 0 on failure.
  check_authority(X509_sign(c, issuer_key, EVP_sha256()) > 0, "signing");
  return cert;
}

std::unique_ptr<std::FILE, FileClose> open_for_writing(const std::filesystem::path& path) {
  std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "wb"));
  check_authority(file != nullptr, "opening a file");
  return file;
}

void write_cert(const std::filesystem::path& path, X509* cert) {
  auto file = open_for_writing(path);
  check_authority(PEM_write_X509(file.get(), cert) == 1, "writing a certificate");
}

void write_key(const std::filesystem::path& path, EVP_PKEY* key) {
  auto file = open_for_writing(path);
  // The mode is narrowed while the file is still empty, so the key's bytes are not written under
  // the wider mode fopen may leave.
  check_authority(chmod(path.c_str(), 0600) == 0, "key file mode");
  check_authority(PEM_write_PrivateKey(file.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
                  "writing a key");
}

}  // namespace

TestAuthority TestAuthority::create(const std::filesystem::path& folder) {
  Key ca_key = new_key();
  Cert ca = new_cert(ca_key.get(), "Tavoro Test Authority", 1, nullptr, ca_key.get());
  Key server_key = new_key();
  Cert server = new_cert(server_key.get(), "127.0.0.1", 2, ca.get(), ca_key.get());

  TestAuthority authority{folder / "test-ca.pem", folder / "server-cert.pem",
                          folder / "server-key.pem"};
  // The folder must already exist, as fopen does not create it; a failure partway leaves the files
  // written so far.
  write_cert(authority.ca_cert, ca.get());
  write_cert(authority.server_cert, server.get());
  write_key(authority.server_key, server_key.get());
  return authority;
}

}  // namespace tavoro::fakes
