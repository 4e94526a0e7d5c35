// The telemetry and conversion collectors: posted and beaconed batches are
// kept, bad bodies refused, and the scripted failures the page must survive.
import assert from "node:assert/strict";
import { test } from "node:test";
import { sharedFake } from "./shared-fake.mjs";
import { telemetryOf } from "./telemetry.mjs";

const fake = await sharedFake();

const BATCH = { installId: "i-1", events: [{ id: "e-1", at: 1, event: "app_opened", props: {} }] };

test("batches are kept whether posted as JSON or beaconed as plain text", async () => {
  await fake.reset();
  assert.equal((await fake.request("POST", "/api/telemetry", { body: BATCH })).status, 200);
  const text = { "content-type": "text/plain;charset=UTF-8" };
  assert.equal((await fake.request("POST", "/api/telemetry", { body: JSON.stringify(BATCH), headers: text })).status, 200);
  assert.deepEqual(
    telemetryOf(fake.state).batches.map((batch) => [batch.installId, batch.events.length, batch.beacon]),
    [["i-1", 1, false], ["i-1", 1, true]],
  );
});

test("a body that is not a batch or a report is refused and not kept", async () => {
  await fake.reset();
  const cases = [
    ["/api/telemetry", { events: [] }],
    ["/api/telemetry", { installId: "i-1", events: "none" }],
    ["/api/events", { consent: true }],
  ];
  for (const [path, body] of cases) assert.equal((await fake.request("POST", path, { body })).status, 400, path);
  const plain = { "content-type": "text/plain" };
  assert.equal((await fake.request("POST", "/api/telemetry", { body: "not json", headers: plain })).status, 400);
  assert.deepEqual(telemetryOf(fake.state), { batches: [], conversions: [] });
});

test("conversion reports are kept as sent", async () => {
  await fake.reset();
  const report = { events: [{ name: "Activated", eventId: "act-00" }], consent: true, deviceId: "d-1", country: "KE", page: "/" };
  assert.equal((await fake.request("POST", "/api/events", { body: report })).status, 200);
  assert.deepEqual(telemetryOf(fake.state).conversions, [report]);
});

test("scripted 400, 413, 500 and a dropped connection reach the page and keep nothing", async () => {
  await fake.reset();
  for (const status of [400, 413, 500]) {
    fake.script("POST /api/telemetry", { status, times: 1 });
    assert.equal((await fake.request("POST", "/api/telemetry", { body: BATCH })).status, status);
  }
  fake.script("POST /api/telemetry", { drop: true, times: 1 });
  await assert.rejects(fake.request("POST", "/api/telemetry", { body: BATCH }), /socket hang up|ECONNRESET/);
  assert.equal(telemetryOf(fake.state).batches.length, 0);
  assert.equal((await fake.request("POST", "/api/telemetry", { body: BATCH })).status, 200);
});
