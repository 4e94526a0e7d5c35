// The KRA gateway: the status and what it offers, PIN checks and proofs,
// invoice checks, the taxes on a PIN, TOT and nil filings with their
// refusals, and the failures a test scripts (codes, statuses, bodies that are
// not JSON, delays and dropped connections).
import assert from "node:assert/strict";
import { test } from "node:test";
import { kraOf } from "./kra.mjs";
import { sharedFake } from "./shared-fake.mjs";

const fake = await sharedFake();

function signedIn() {
  fake.addUser({ email: "wanjiku@duka.co.ke", name: "Wanjiku Kamau" });
  const { token } = fake.signIn("wanjiku@duka.co.ke");
  const headers = { authorization: `Bearer ${token}` };
  return {
    get: (path) => fake.request("GET", path, { headers }),
    post: (path, body = {}) => fake.request("POST", path, { body, headers }),
  };
}

const PROOF = { pin: "a012 345 678b", taxpayerType: "KE", taxpayerId: "12345678", name: "Wanjiku Kamau" };

test("the status needs a session and says what the gateway offers; switched off it offers nothing", async () => {
  const denied = await fake.request("GET", "/api/kra/status");
  assert.deepEqual([denied.status, denied.json().error], [401, "unauthorized"]);
  const kra = signedIn();
  assert.deepEqual((await kra.get("/api/kra/status")).json(), {
    enabled: true,
    products: ["obligations", "pin", "invoice", "tot", "nil"],
    pins: [],
    environment: "sandbox",
  });
  const gateway = kraOf(fake.state);
  gateway.enabled = false;
  assert.deepEqual((await kra.get("/api/kra/status")).json(), { enabled: false, products: [], pins: [], environment: "sandbox" });
  const off = await kra.post("/api/kra/pin-check", { pin: "A012345678B" });
  assert.deepEqual([off.status, off.json().error], [404, "kra_disabled"]);
  gateway.enabled = true;
  gateway.products = ["obligations"];
  assert.equal((await kra.post("/api/kra/invoice-check", { invoiceNumber: "X", invoiceDate: "2026-01-02" })).json().error, "kra_disabled");
  assert.equal((await kra.get("/api/kra/nothing-here")).status, 404, "a path the gateway lacks is not found");
});

test("PIN checks answer per PIN after normalising it, and refuse a malformed one", async () => {
  const kra = signedIn();
  kraOf(fake.state).pinChecks.set("P051234567X", { valid: true, name: "Acme Ltd", problem: "Not registered for VAT" });
  kraOf(fake.state).pinChecks.set("A000000000Z", { valid: false, name: null, problem: null });
  assert.deepEqual((await kra.post("/api/kra/pin-check", { pin: " p051 234 567x" })).json(), { valid: true, name: "Acme Ltd", problem: "Not registered for VAT" });
  assert.deepEqual((await kra.post("/api/kra/pin-check", { pin: "A000000000Z" })).json(), { valid: false, name: null, problem: null });
  assert.deepEqual((await kra.post("/api/kra/pin-check", { pin: "A111111111B" })).json(), { valid: true, name: null, problem: null });
  const bad = await kra.post("/api/kra/pin-check", { pin: "B012345678C" });
  assert.deepEqual([bad.status, bad.json().error], [400, "invalid"]);
});

test("proving a PIN adds it to the status as verified or in review, once per PIN, and checks the form", async () => {
  const kra = signedIn();
  for (const bad of [{ ...PROOF, taxpayerType: "XX" }, { ...PROOF, taxpayerId: "1" }, { ...PROOF, name: " W " }, { ...PROOF, pin: "A0123" }]) {
    assert.equal((await kra.post("/api/kra/pin/verify", bad)).json().error, "invalid");
  }
  const status = (await kra.post("/api/kra/pin/verify", PROOF)).json();
  assert.deepEqual(status.pins.map((pin) => [pin.pin, pin.name, pin.state]), [["A012345678B", "Wanjiku Kamau", "verified"]]);
  assert.match(status.pins[0].verifiedAt, /^\d{4}-\d{2}-\d{2}T/);
  kraOf(fake.state).verifyOutcome = "review";
  const again = (await kra.post("/api/kra/pin/verify", { ...PROOF, pin: "A012345678B" })).json();
  assert.deepEqual(again.pins.map((pin) => pin.state), ["review"], "the same PIN is replaced, not listed twice");
  kraOf(fake.state).verifyOutcome = { status: 422, error: "rejected", message: "KRA says the ID does not match the PIN." };
  const refused = await kra.post("/api/kra/pin/verify", PROOF);
  assert.deepEqual([refused.status, refused.json()], [422, { error: "rejected", message: "KRA says the ID does not match the PIN." }]);
});

test("invoice checks and the taxes on a PIN answer what the test put there", async () => {
  const kra = signedIn();
  const invoice = { supplierName: "Acme Ltd", supplierPin: "P051234567X", salesDate: "2026-03-04", invoiceDate: "2026-03-04T10:00:00", customerPin: null, total: 11_600_00, taxable: 10_000_00, tax: 1_600_00 };
  kraOf(fake.state).invoices.set("KRAACME0001", invoice);
  assert.deepEqual((await kra.post("/api/kra/invoice-check", { invoiceNumber: "kraacme0001", invoiceDate: "2026-03-04" })).json(), { found: true, invoice });
  assert.deepEqual((await kra.post("/api/kra/invoice-check", { invoiceNumber: "NONE", invoiceDate: "2026-03-04" })).json(), { found: false, invoice: null });
  assert.equal((await kra.post("/api/kra/invoice-check", { invoiceNumber: "NONE" })).json().error, "invalid");

  const taxes = [{ id: "tot", name: "Turnover Tax" }, { id: "it1", name: "Income Tax - Resident Individual" }];
  kraOf(fake.state).obligations.set("A012345678B", taxes);
  assert.deepEqual((await kra.get("/api/kra/obligations/A012345678B")).json(), { pin: "A012345678B", obligations: taxes });
  assert.deepEqual((await kra.get("/api/kra/obligations/P051234567X")).json(), { pin: "P051234567X", obligations: [] });
  assert.equal((await kra.get("/api/kra/obligations/nonsense")).json().error, "invalid");
});

test("filing needs a proven, checked PIN and a confirmed return, and a period is filed once", async () => {
  const kra = signedIn();
  const tot = { pin: "A012345678B", month: "03", year: "2026", grossTurnover: 100_000_00, confirmed: true };
  assert.equal((await kra.post("/api/kra/tot/file", tot)).json().error, "not_verified");
  kraOf(fake.state).verifyOutcome = "review";
  await kra.post("/api/kra/pin/verify", PROOF);
  assert.equal((await kra.post("/api/kra/tot/file", tot)).json().error, "review");
  kraOf(fake.state).verifyOutcome = "verified";
  await kra.post("/api/kra/pin/verify", PROOF);
  for (const bad of [{ ...tot, confirmed: "yes" }, { ...tot, month: "3" }, { ...tot, grossTurnover: -1 }, { ...tot, grossTurnover: 1.5 }]) {
    assert.equal((await kra.post("/api/kra/tot/file", bad)).json().error, "invalid");
  }
  const filed = (await kra.post("/api/kra/tot/file", tot)).json();
  assert.match(filed.ackNumber, /^KRA[0-9A-F]{12}$/);
  assert.deepEqual([filed.computedTax, filed.utilizedCredit, filed.taxPayable], [1_500_00, 0, 1_500_00]);
  assert.ok(filed.prn);
  const twice = await kra.post("/api/kra/tot/file", tot);
  assert.deepEqual([twice.status, twice.json().error], [409, "already_filed"]);
  kraOf(fake.state).totReply = { computedTax: 1_400_00, utilizedCredit: 400_00, taxPayable: 1_000_00, prn: null };
  const credited = (await kra.post("/api/kra/tot/file", { ...tot, month: "04" })).json();
  assert.deepEqual([credited.computedTax, credited.utilizedCredit, credited.taxPayable, credited.prn], [1_400_00, 400_00, 1_000_00, null]);

  const nil = { pin: "A012345678B", obligationCode: "5", month: "03", year: "2026", confirmed: true };
  assert.equal((await kra.post("/api/kra/nil/file", { ...nil, obligationCode: "7" })).json().error, "invalid");
  assert.deepEqual(Object.keys((await kra.post("/api/kra/nil/file", nil)).json()), ["ackNumber"]);
  assert.equal((await kra.post("/api/kra/nil/file", nil)).json().error, "already_filed");
  assert.ok((await kra.post("/api/kra/nil/file", { ...nil, obligationCode: "8" })).json().ackNumber, "another tax of the same month is its own return");
  assert.deepEqual(kraOf(fake.state).filings.map((filing) => [filing.kind, filing.month, filing.obligationCode]), [
    ["tot", "03", null], ["tot", "04", null], ["nil", "03", "5"], ["nil", "03", "8"],
  ]);
});

test("scripted failures: each gateway code, bare statuses, a body that is not JSON, a delay and dropped connections", async () => {
  const kra = signedIn();
  const codes = ["kra_disabled", "unauthorized", "invalid", "not_verified", "review", "limit", "already_filed", "rejected", "unknown_outcome", "upstream", "busy"];
  for (const code of codes) {
    fake.script("POST /api/kra/pin-check", { status: 409, code, message: ` KRA said ${code}. `, times: 1 });
    const reply = await kra.post("/api/kra/pin-check", { pin: "A012345678B" });
    assert.deepEqual([reply.status, reply.json()], [409, { error: code, message: ` KRA said ${code}. ` }]);
  }
  for (const status of [401, 404, 500, 503]) {
    fake.script("GET /api/kra/status", { status, body: {}, times: 1 });
    const reply = await kra.get("/api/kra/status");
    assert.deepEqual([reply.status, reply.json()], [status, {}]);
  }
  fake.script("GET /api/kra/status", { status: 502, body: "<html>Bad gateway</html>", times: 1 });
  const html = await kra.get("/api/kra/status");
  assert.deepEqual([html.status, html.headers["content-type"].split(";")[0], html.body.toString()], [502, "text/plain", "<html>Bad gateway</html>"]);

  fake.script("GET /api/kra/status", { delayMs: 150, times: 1 });
  const started = Date.now();
  assert.equal((await kra.get("/api/kra/status")).json().enabled, true);
  assert.ok(Date.now() - started >= 140);

  fake.script("GET /api/kra/status", { drop: true, times: 1 });
  await assert.rejects(kra.get("/api/kra/status"));
  // Dropped after the work is done: the filing is on iTax although no answer came.
  kraOf(fake.state).pins = [{ pin: "A012345678B", name: "W", state: "verified", verifiedAt: "2026-01-01T00:00:00Z" }];
  fake.script("POST /api/kra/nil/file", { drop: "after", times: 1 });
  await assert.rejects(kra.post("/api/kra/nil/file", { pin: "A012345678B", obligationCode: "1", month: "12", year: "2025", confirmed: true }));
  assert.equal(kraOf(fake.state).filings.length, 1);
  assert.deepEqual(fake.requests.filter((request) => request.path === "/api/kra/nil/file").map((request) => request.dropped), [true]);
});
