// Block packages signed the way the engine checks them, with an Ed25519 key
// pair made at test time: no key is kept anywhere. A test makes a key, hands
// its public half to the engine as trusted (`trustOf`: the harness's
// `packageTrust`, or tavoro-call's TAVORO_CALL_PACKAGE_TRUST file), and signs
// the packages it installs.
//
//   node tests/ext-packages/packages.mjs OUT_DIR
// writes trust.json and the fleet packages (fleet-1.0.0.json, the updates
// fleet-1.0.1 compatible, fleet-1.1.0 needing a new activation, fleet-2.0.0
// breaking, and fleet-unsigned.json) signed with a key made for that run.
import { createHash, generateKeyPairSync, sign } from "node:crypto";
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

/**
 * Canonical JSON (RFC 8785) as the engine writes it for hashing: members sorted
 * by UTF-16 code units (JavaScript's own string order), no white space, numbers
 * and strings as JSON.stringify writes them. Numbers must be safe integers or
 * plain decimals; the packages here hold nothing else.
 */
export function canonicalJson(value) {
  if (value === null || typeof value !== "object") return JSON.stringify(value);
  if (Array.isArray(value)) return `[${value.map(canonicalJson).join(",")}]`;
  const keys = Object.keys(value).sort();
  return `{${keys.map((key) => `${JSON.stringify(key)}:${canonicalJson(value[key])}`).join(",")}}`;
}

function sha256Hex(text) {
  return createHash("sha256").update(text, "utf8").digest("hex");
}

/** A key pair: `publicKey` as 64 lower-case hexadecimal characters. */
export function makeSigningKey() {
  const { publicKey, privateKey } = generateKeyPairSync("ed25519");
  const raw = Buffer.from(publicKey.export({ format: "jwk" }).x, "base64url");
  return { publicKey: raw.toString("hex"), privateKey };
}

/** What the engine is told to trust: the keys as the maker's. */
export function trustOf(...keys) {
  return { makerKeys: keys.map((key) => key.publicKey), factoryKeys: [], factoryOrg: null };
}

/** The package hash: over format, manifest, tests and docs as they stand. */
export function packageHash(pkg) {
  return sha256Hex(
    canonicalJson({
      format: pkg.format ?? null,
      manifest: pkg.manifest ?? null,
      tests: pkg.tests ?? [],
      docs: pkg.docs ?? {},
    }),
  );
}

/**
 * The package with a provenance signed by the key. `by`, `org`, `catalogue`,
 * `engine` and `expires` only take part in the signed message for a maker key.
 */
export function signPackage(pkg, key, { by = "tests", org = "tests", catalogue = 44, engine = "1.0", expires = "2099-12-31" } = {}) {
  const sha256 = packageHash(pkg);
  const message = canonicalJson({ purpose: "tavoro-block/1", by, org, catalogue, engine, sha256, expires });
  const signature = sign(null, Buffer.from(message, "utf8"), key.privateKey).toString("hex");
  return { ...pkg, provenance: { by, org, catalogue, engine, sha256, signature, expires } };
}

/** A package of the manifest, unsigned. */
export function blockPackage(manifest, { tests = [], docs = {} } = {}) {
  return { format: 1, manifest, tests, docs };
}

/**
 * A small fleet block at a version: trips with a state machine, an approver
 * slot, a money limit and a tax class param, and a task that notifies when a
 * trip is sent. `change` shapes the later versions: "compatible" relabels a
 * field, "reactivation" adds a task on new invoices (a scope that needs
 * sales.view), "breaking" changes a field's type. The engine's tests build the
 * same block (engine/db/ext/testing/signed_packages.hpp).
 */
export function fleetManifest(version = "1.0.0", change = null) {
  const destination = { key: "destination", type: "text", max: 100, class: "general", label: change === "compatible" ? "Where to" : "Destination" };
  if (change === "breaking") {
    destination.type = "number";
    delete destination.max;
  }
  const tell = {
    id: "tell",
    label: "Tell the approvers",
    trigger: { record: "x.fleet.trip", transitioned: "sent" },
    when: { all: [{ gte: ["$record.cost", "$param.limit"] }, { exists: "$param.vat" }] },
    steps: [{ id: "note", notify: { to: [{ role: "$slot.approvers" }], text: "{{record.destination}} was sent" } }],
    limits: { steps: 1, postings: 0, value: "0" },
  };
  const invoiced = {
    id: "invoiced",
    label: "Tell of invoices",
    trigger: { record: "sales.invoice", created: true },
    steps: [{ id: "note", notify: { to: [{ role: "$slot.approvers" }], text: "An invoice was made" } }],
    limits: { steps: 1, postings: 0, value: "0" },
  };
  return {
    manifest: 1,
    id: "x.fleet",
    version,
    catalogue: 44,
    name: "Fleet",
    summary: "Vehicles and their trips.",
    place: "Stock",
    permissions: [
      { id: "x.fleet.view", label: "See trips" },
      { id: "x.fleet.edit", label: "Record trips" },
    ],
    roleDefaults: { Owner: ["*"], Viewer: ["x.fleet.view"] },
    scopes: change === "reactivation" ? ["notify.inApp@1", "invoices.get@1"] : ["notify.inApp@1"],
    records: [
      {
        type: "x.fleet.trip",
        label: { one: "Trip", many: "Trips" },
        permissions: { view: "x.fleet.view", edit: "x.fleet.edit" },
        fields: [destination, { key: "cost", type: "money", class: "cost", label: "Trip cost" }],
        states: {
          initial: "draft",
          list: ["draft", "sent", "done"],
          terminal: ["done"],
          transitions: [
            { from: "draft", action: "send", to: "sent" },
            { from: "sent", action: "close", to: "done" },
          ],
        },
        dims: { branch: "none", department: "none", project: "none" },
        retention: "P2Y",
        display: "destination",
      },
    ],
    views: [{ id: "trips", record: "x.fleet.trip", kind: "list", columns: ["destination"], filters: [], nav: { label: "Trips", place: "Stock" } }],
    slots: [{ id: "approvers", kind: "ref<role>", label: "Approvers", required: true }],
    params: [
      { id: "limit", type: "money", label: "Limit", default: "5000.00", min: "10.00" },
      { id: "vat", type: "taxClass", label: "Tax class", default: "standard" },
    ],
    workflows: change === "reactivation" ? [tell, invoiced] : [tell],
  };
}

function writePackages(outDir) {
  mkdirSync(outDir, { recursive: true });
  const key = makeSigningKey();
  const write = (name, value) => writeFileSync(path.join(outDir, name), `${JSON.stringify(value, null, 2)}\n`);
  write("trust.json", trustOf(key));
  write("fleet-1.0.0.json", signPackage(blockPackage(fleetManifest("1.0.0")), key));
  write("fleet-1.0.1.json", signPackage(blockPackage(fleetManifest("1.0.1", "compatible")), key));
  write("fleet-1.1.0.json", signPackage(blockPackage(fleetManifest("1.1.0", "reactivation")), key));
  write("fleet-2.0.0.json", signPackage(blockPackage(fleetManifest("2.0.0", "breaking")), key));
  write("fleet-unsigned.json", blockPackage(fleetManifest("1.0.0")));
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  if (process.argv.length !== 3) {
    process.stderr.write("usage: node tests/ext-packages/packages.mjs OUT_DIR\n");
    process.exit(2);
  }
  writePackages(process.argv[2]);
}
