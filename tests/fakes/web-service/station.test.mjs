// The eTIMS station of a cloud book through the service and the real engine: a
// ticket asked for with a station proof carries the station the ledger names,
// and the signing right only once the book is linked to that very computer;
// every other proof is refused, and the engine's station gate decides each call.
// A claimed document is handed to the ledger with the ticket it was claimed under.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { after, before, beforeEach, test } from "node:test";
import { REPO_ROOT } from "../../../tools/web-harness/paths.mjs";
import { startWebService } from "./index.mjs";

const KE = JSON.parse(readFileSync(path.join(REPO_ROOT, "apps", "web", "src", "packs", "ke.json"), "utf8"));
const OWNER = "owner@example.com";
const PIN = "P051234567X";
const NOT_REMOTE = "This request is not available remotely";
const FRONT_DESK = { installId: "ins-1", deviceId: "dev-1", serial: "SN-1", tin: PIN, bhfId: "00", name: "Front desk" };

/** A ledger as the service sees it: each proof names a station once; claimed documents are kept. */
function ledgerStub() {
  const proofs = new Map();
  return {
    documents: [],
    prove(bookId, identity = FRONT_DESK) {
      const proof = `proof-${proofs.size + 1}`;
      proofs.set(proof, { bookId, identity });
      return { proof, expiresAt: Date.now() + 600_000 };
    },
    async takeStationProof(proof) {
      const named = proofs.get(proof) ?? null;
      proofs.delete(proof);
      return named;
    },
    async addCloudDocument(document) {
      this.documents.push(document);
    },
  };
}

let fake;
let ledger;
let book;
before(async () => {
  fake = await startWebService();
});
after(() => fake?.close());
beforeEach(async () => {
  await fake.reset();
  ledger = ledgerStub();
  await fake.useEtimsLedger(ledger);
  fake.addUser({ email: OWNER, twoFactor: true });
  book = fake.addBook({ owner: OWNER });
});

const session = () => fake.signIn(OWNER).token;

async function askTicket(body, token = session()) {
  const reply = await fake.request("POST", "/api/cloud/ticket", { headers: { cookie: `tavoro.session=${token}` }, body: { bookId: book.bookId, ...body } });
  return reply;
}

async function ticketWith(stationProof) {
  const reply = await askTicket({ stationProof });
  assert.equal(reply.status, 200, reply.body.toString());
  return reply.json().ticket;
}

const claimsOf = (ticket) => JSON.parse(Buffer.from(ticket.split(".")[0], "base64url").toString());

async function rpc(ticket, method, args = []) {
  const reply = await fake.request("POST", `/v1/books/${book.bookId}/rpc`, { headers: { authorization: `Bearer ${ticket}` }, body: { method, args } });
  const body = reply.json();
  return body.ok ? body.result : { code: body.error.code, message: body.error.message };
}

async function kenyanBook() {
  const owner = fake.ticket(book.bookId, OWNER);
  const setup = {
    name: "Duka", packId: KE.id, packVersion: KE.version, currency: KE.currency.code, fiscalYearStart: KE.fiscalYearStart,
    startDate: "2026-01-01", accounts: KE.chartOfAccounts, rules: KE.defaultRules,
  };
  for (const [method, args] of [["setupCompany", [setup]], ["setBusinessProfile", [{ taxId: PIN, vatRegistered: true }]], ["setModuleEnabled", ["etims", true]]]) {
    const done = await rpc(owner, method, args);
    assert.equal(done?.code, undefined, `${method}: ${done?.message}`);
  }
  return owner;
}

test("a ticket asked for with a proof the ledger does not vouch for is refused FORBIDDEN", async () => {
  const other = fake.addBook({ owner: OWNER });
  const cases = [
    ["a made-up proof", { proof: "proof-made-up", expiresAt: 1 }, undefined],
    ["a proof used before", null, undefined],
    ["a proof for another book", ledger.prove(other.bookId), undefined],
    ["a proof for the assistant's ticket", ledger.prove(book.bookId), "ai"],
    ["a proof that is not text", { proof: 7 }, undefined],
  ];
  const spent = ledger.prove(book.bookId);
  await ticketWith(spent);
  cases[1][1] = spent;
  for (const [name, stationProof, purpose] of cases) {
    const reply = await askTicket({ stationProof, ...(purpose ? { purpose } : {}) });
    assert.deepEqual([reply.status, reply.json().code, reply.json().error], [403, "FORBIDDEN", NOT_REMOTE], name);
  }
  await fake.useEtimsLedger(null);
  const unheard = await askTicket({ stationProof: ledger.prove(book.bookId) });
  assert.equal(unheard.status, 403, "without a ledger no proof verifies");
  // Without a proof the member's ticket never carries the signing right, whatever the role.
  assert.equal(claimsOf((await askTicket({})).json().ticket).perms.includes("etims.sign"), false);
});

test("the signing right comes with the proof of the linked computer, and the engine's gate holds every call to it", async () => {
  const owner = await kenyanBook();
  // Verified but not linked: the station may link itself, not sign.
  const unlinked = await ticketWith(ledger.prove(book.bookId));
  assert.deepEqual(claimsOf(unlinked).station, { identity: FRONT_DESK });
  assert.equal(claimsOf(unlinked).perms.includes("etims.sign"), false);
  assert.deepEqual(await rpc(owner, "etimsStationLink"), { code: "FORBIDDEN", message: NOT_REMOTE }, "a member's ticket names no station");
  const linked = await rpc(unlinked, "etimsStationLink");
  assert.deepEqual(linked.link.station, FRONT_DESK);

  const signing = await ticketWith(ledger.prove(book.bookId));
  assert.deepEqual(claimsOf(signing).station, { identity: FRONT_DESK, linkId: linked.link.id });
  assert.ok(claimsOf(signing).perms.includes("etims.sign"));
  assert.ok((await rpc(signing, "etimsStationHeartbeat")).link.lastSeenAt, "the linked station is heard");
  // Another computer of the same device gets a ticket, but not the right to sign.
  const elsewhere = await ticketWith(ledger.prove(book.bookId, { ...FRONT_DESK, installId: "ins-2", name: "Back office" }));
  assert.equal(claimsOf(elsewhere).perms.includes("etims.sign"), false);

  // A document enqueued in the book carries a cloud reference; the station's claim hands it to the ledger.
  const draft = await rpc(owner, "createInvoice", [{ draft: true, customerName: "Wanjiru", issueDate: "2026-05-20", dueDate: "2026-05-20", lines: [{ description: "Flour", quantity: 1, unitPrice: 11_600, taxRateBps: 1600, taxClass: "standard" }] }]);
  await rpc(owner, "issueInvoice", [draft.id]);
  const doc = await rpc(owner, "etimsEnqueue", [{ kind: "sale", invoiceId: draft.id, ref: draft.id, payload: { traderInvoiceNumber: draft.id }, subtotal: draft.subtotal, tax: draft.tax }]);
  assert.match(doc.ref, /^cloud_[0-9a-f]{40}$/, JSON.stringify(doc));
  assert.equal(ledger.documents.length, 0);
  // Without the signing right nobody claims it: not the member, not the unlinked computer, not another one.
  for (const [who, bearer] of [["the member", owner], ["the station before it linked", unlinked], ["another computer", elsewhere]]) {
    assert.deepEqual(await rpc(bearer, "etimsStationClaim", [doc.id]), { code: "NO_PERMISSION", message: "Your role doesn't allow this in these books." }, who);
  }
  const claimed = await rpc(signing, "etimsStationClaim", [doc.id]);
  assert.equal(claimed.id, doc.id);
  assert.deepEqual(
    ledger.documents.map(({ bookId, ticket, docText }) => ({ bookId, ticket, doc: JSON.parse(docText) })),
    [{ bookId: book.bookId, ticket: signing, doc: claimed }],
    "the ledger is handed the claimed document with the ticket it was claimed under",
  );

  // Once unlinked, the old signing ticket's link is gone: the gate refuses it.
  await rpc(owner, "etimsStationUnlink");
  assert.deepEqual(await rpc(signing, "etimsStationHeartbeat"), { code: "FORBIDDEN", message: NOT_REMOTE });
  assert.equal(claimsOf(await ticketWith(ledger.prove(book.bookId))).perms.includes("etims.sign"), false);
});
