// The rewards service: its status follows the state and starts open again
// after a reset.
import assert from "node:assert/strict";
import { after, before, beforeEach, test } from "node:test";
import { startWebService } from "./index.mjs";
import { rewardsOf } from "./rewards.mjs";

let fake;
before(async () => {
  fake = await startWebService();
});
after(() => fake?.close());
beforeEach(() => fake.reset());

test("the status answers the settable open flag, open again after a reset", async () => {
  assert.deepEqual((await fake.request("GET", "/api/rewards/status")).json(), { open: true });
  rewardsOf(fake.state).open = false;
  assert.deepEqual((await fake.request("GET", "/api/rewards/status")).json(), { open: false });
  await fake.reset();
  assert.deepEqual((await fake.request("GET", "/api/rewards/status")).json(), { open: true });
  fake.script("GET /api/rewards/status", { status: 503, times: 1 });
  assert.equal((await fake.request("GET", "/api/rewards/status")).status, 503);
});
