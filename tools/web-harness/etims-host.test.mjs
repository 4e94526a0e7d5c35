// The desktop's eTIMS commands through tavoro-etims-host, as a browser test
// reaches them: set-up against the loopback KRA and ledger, then the status,
// an issue and its receipt, and the error payloads of refused calls.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { EtimsCommandError, EtimsHost, findEtimsHostBinary } from "./etims-host.mjs";
import { createHostCommands } from "./host.mjs";

const binary = findEtimsHostBinary();

describe("tavoro-etims-host", { skip: binary ? false : "tavoro-etims-host is not built" }, () => {
  let host;
  before(async () => {
    host = await EtimsHost.start(binary);
  });
  after(async () => {
    await host?.close();
  });

  test("a computer set up through the commands issues and reads back a receipt", async () => {
    assert.equal((await host.run("etims_status")).configured, false);
    await host.addKraDevice({ serial: "SN-1", tin: "P051234567X" });
    const status = await host.run("etims_setup", {
      apiBase: host.apiBase,
      environment: "sandbox",
      tin: "P051234567X",
      bhfId: "00",
      serial: "SN-1",
      deviceName: "Front desk",
      phone: "254712345678",
    });
    assert.equal(status.configured, true);
    assert.equal(status.role, "master");

    const today = new Date(Date.now() + 3 * 3_600_000).toISOString().slice(0, 10);
    const receipt = await host.run("etims_issue", {
      ref: "S-1",
      kind: "sale",
      input: {
        traderInvoiceNumber: "S-1",
        date: today,
        paymentType: "CASH",
        lines: [
          {
            name: "Tea",
            itemClassCode: "5020110100",
            packagingUnit: "NT",
            quantityUnit: "U",
            taxType: "B",
            quantity: 1,
            unitPrice: 11600,
          },
        ],
      },
    });
    assert.equal(receipt.ref, "S-1");
    assert.equal((await host.run("etims_receipt", { ref: "S-1" })).invcNo, receipt.invcNo);
  });

  test("a refused call rejects with the payload's code and message", async () => {
    await assert.rejects(host.run("etims_lease", Buffer.from([1, 2])), (error) => {
      assert.ok(error instanceof EtimsCommandError);
      assert.equal(error.code, "INVALID_INPUT");
      assert.equal(error.message, "Send the eTIMS details as JSON.");
      return true;
    });
    await assert.rejects(host.run("etims_receipt", { ref: "S-404" }), {
      code: "INVALID_INPUT",
      message: "This receipt is not on this computer.",
    });
  });

  test("the harness's host answers every eTIMS command through the agent it is given", async () => {
    const harness = createHostCommands({ books: null, booksDirectory: "/nowhere", agent: host });
    const call = (command, body, type = "application/json") =>
      harness.handle({ method: "POST", path: `/ipc/${command}`, headers: { "content-type": type }, body });
    const status = await call("etims_status", Buffer.from("{}"));
    assert.equal(status.status, 200);
    assert.equal(JSON.parse(status.body.toString()).configured, true);
    const raw = await call("etims_lease", Buffer.from([1]), "application/octet-stream");
    assert.equal(raw.status, 400);
    assert.deepEqual(JSON.parse(raw.body.toString()), {
      message: "Send the eTIMS details as JSON.",
      code: "INVALID_INPUT",
    });
    const tills = await call("etims_tills", Buffer.from("{}"));
    assert.equal(tills.status, 200);
    assert.equal(JSON.parse(tills.body.toString()).length, 1);
  });
});
