// The fake's certificate: made at start with the openssl command line, for the
// names the browser is pointed at. Nothing trusts it but the test browser,
// which is told the hash of its public key (Chromium's
// --ignore-certificate-errors-spki-list), and Node clients handed it as `ca`.
import { execFileSync } from "node:child_process";
import { X509Certificate, createHash } from "node:crypto";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

/** {key, cert, spki}: PEM texts and the base64 SHA-256 of the certificate's SubjectPublicKeyInfo. */
export function makeCertificate(hostNames) {
  const folder = mkdtempSync(path.join(tmpdir(), "tavoro-fake-tls-"));
  try {
    const keyFile = path.join(folder, "key.pem");
    const certFile = path.join(folder, "cert.pem");
    const names = [...new Set(["localhost", ...hostNames])].map((name) => `DNS:${name}`);
    execFileSync(
      "openssl",
      [
        "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
        "-keyout", keyFile, "-out", certFile, "-days", "2", "-subj", "/CN=Tavoro test web service",
        "-addext", `subjectAltName=${[...names, "IP:127.0.0.1"].join(",")}`,
      ],
      { stdio: ["ignore", "ignore", "pipe"] },
    );
    const cert = readFileSync(certFile, "utf8");
    return { key: readFileSync(keyFile, "utf8"), cert, spki: spkiHash(cert) };
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

export function spkiHash(certPem) {
  const spki = new X509Certificate(certPem).publicKey.export({ type: "spki", format: "der" });
  return createHash("sha256").update(spki).digest("base64");
}
