// Cloud copies: a user's own copies only, by bearer or cookie; listed newest
// first, fetched byte for byte, deleted by business; the permanent refusals
// switched on through the state.
import assert from "node:assert/strict";
import { test } from "node:test";
import { backupsOf, KEPT_COPIES } from "./backups.mjs";
import { SESSION_COOKIE } from "./index.mjs";
import { sharedFake } from "./shared-fake.mjs";

const fake = await sharedFake();

function as(email, { cookie = false } = {}) {
  fake.addUser({ email });
  const { token } = fake.signIn(email);
  const auth = cookie ? { cookie: `${SESSION_COOKIE}=${token}` } : { authorization: `Bearer ${token}` };
  return (method, path, { body, headers = {} } = {}) => fake.request(method, path, { body, headers: { ...auth, ...headers } });
}

const upload = (call, businessId, createdAt, bytes = Buffer.from("sealed"), company = "Mama's Café & Co") =>
  call("PUT", `/api/backups/${businessId}`, {
    body: bytes,
    headers: {
      "content-type": "application/octet-stream",
      "x-backup-created": createdAt,
      "x-backup-company": encodeURIComponent(company),
    },
  });

test("copies are stored, listed newest first, fetched and deleted per business and per user", async () => {
  const wanjiru = as("wanjiru@example.com");
  const otieno = as("otieno@example.com", { cookie: true });
  const stored = await upload(wanjiru, "biz1", "2026-10-21T08:00:00.000Z", Buffer.from([1, 2, 3]));
  assert.equal(stored.status, 201);
  assert.deepEqual(
    { ...stored.json().backup, storedAt: "…" },
    { businessId: "biz1", name: "2026-10-21T08:00:00.000Z", companyName: "Mama's Café & Co", createdAt: "2026-10-21T08:00:00.000Z", storedAt: "…", size: 3 },
  );
  await upload(wanjiru, "biz1", "2026-10-22T08:00:00.000Z");
  await upload(wanjiru, "biz2", "2026-10-20T08:00:00.000Z");
  await upload(otieno, "biz1", "2026-10-23T08:00:00.000Z");

  const names = async (call, query = "") => (await call("GET", `/api/backups${query}`)).json().backups.map((b) => `${b.businessId}@${b.name.slice(8, 10)}`);
  assert.deepEqual(await names(wanjiru), ["biz1@22", "biz1@21", "biz2@20"]);
  assert.deepEqual(await names(wanjiru, "?businessId=biz2"), ["biz2@20"]);
  assert.deepEqual(await names(otieno), ["biz1@23"]);

  const file = await wanjiru("GET", `/api/backups/biz1/${encodeURIComponent("2026-10-21T08:00:00.000Z")}`);
  assert.deepEqual([...file.body], [1, 2, 3]);
  assert.equal((await otieno("GET", "/api/backups/biz1/2026-10-21T08:00:00.000Z")).status, 404);

  assert.deepEqual((await wanjiru("DELETE", "/api/backups?businessId=biz1")).json(), { deleted: 2 });
  assert.deepEqual((await wanjiru("DELETE", "/api/backups?businessId=biz1")).json(), { deleted: 0 });
  assert.deepEqual(await names(wanjiru), ["biz2@20"]);
  assert.deepEqual(await names(otieno), ["biz1@23"]);
});

test("only the newest copies of a business are kept", async () => {
  const call = as("wanjiru@example.com");
  for (let day = 1; day <= KEPT_COPIES + 2; day += 1) {
    await upload(call, "biz1", `2026-10-${String(day).padStart(2, "0")}T08:00:00.000Z`);
  }
  const list = (await call("GET", "/api/backups")).json().backups;
  assert.equal(list.length, KEPT_COPIES);
  assert.equal(list.at(-1).name.slice(8, 10), "03");
});

test("refusals carry their code: signed out, too large, device removed, a scripted failure", async () => {
  const call = as("wanjiru@example.com");
  const cases = [];
  cases.push([await fake.request("GET", "/api/backups"), 401, "UNAUTHORIZED"]);
  backupsOf(fake.state).maxBytes = 4;
  cases.push([await upload(call, "biz1", "2026-10-21T08:00:00.000Z", Buffer.alloc(5)), 413, "too_large"]);
  backupsOf(fake.state).deviceRemoved = true;
  cases.push([await upload(call, "biz1", "2026-10-21T08:00:00.000Z", Buffer.alloc(1)), 403, "device_removed"]);
  fake.script("GET /api/backups", { status: 503, code: "unavailable", times: 1 });
  cases.push([await call("GET", "/api/backups"), 503, "unavailable"]);
  for (const [reply, status, code] of cases) {
    assert.deepEqual([reply.status, reply.json().code], [status, code]);
    assert.equal(typeof reply.json().error, "string");
  }
  assert.equal((await call("GET", "/api/backups")).status, 200);
});
