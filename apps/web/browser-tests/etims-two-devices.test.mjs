// A sale queued for KRA on devices of shared books, in Chromium through the real
// engine and the maker's service stand-in: queued on both apart, it is sent by the
// device whose claim reached the space first, and the other lists the clash by the
// invoice's number; queued on one, the other says it is sent from the device that
// queued it, and once nothing has come from that device for 14 days, the invoice's
// eTIMS card says so and the person sends it from this device instead.
// Screenshots go to build/web-screenshots/etims-two-devices-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { changedFirstOn, harnessForFile, joinedSecondDevice, pageOnSetUpBook, protectBooks, screenshots, waitUntil } from "./helpers.mjs";
import { dismissToasts } from "./sales-helpers.mjs";

const shot = screenshots("etims-two-devices");
const harness = await harnessForFile({ webService: true, clock: "2026-03-02T07:00:00Z" });
const fake = harness.webService;

const answerOf = (businessId) => async (method, args = []) => {
  const reply = await harness.books.request(businessId, method, args);
  assert.notEqual(reply.ok, false, `${method}: ${JSON.stringify(reply.error)}`);
  return reply.result;
};

/** Shared books with eTIMS on across two devices of `email`, and an invoice on both. */
async function sharedPair(email) {
  fake.addUser({ email });
  harness.host.auth.token = fake.signIn(email).token;
  const first = await pageOnSetUpBook(harness, "/settings/backups");
  const call = answerOf(first.businessId);
  await protectBooks(first.page, "mangoes ripen slowly");
  await call("setModuleEnabled", ["etims", true]);
  await call("setBusinessProfile", [{ vatRegistered: true }]);
  const invoice = await call("createInvoice", [
    { customerName: "Wanjiru Stores", issueDate: "2026-03-02", dueDate: "2026-03-30", lines: [{ description: "Maize flour 2kg", quantity: 1, unitPrice: 100_000, taxRateBps: 1600, taxClass: "standard" }] },
  ]);
  await first.page.goto("/settings/sync");
  await first.page.getByRole("button", { name: "Switch on" }).click({ timeout: 20_000 });
  await first.page.getByText("Up to date", { exact: true }).first().waitFor({ timeout: 30_000 });
  const second = await joinedSecondDevice(harness, first.page, first.businessId, email);
  const other = answerOf(second.businessId);
  await waitUntil(async () => (await other("getInvoice", [invoice.id]).catch(() => null))?.id === invoice.id, 60_000);
  return { first, second, call, other, invoice };
}

const saleOf = (invoice) => ({ kind: "sale", invoiceId: invoice.id, ref: invoice.number, payload: {}, subtotal: invoice.subtotal, tax: invoice.tax });

test("one invoice queued on both devices apart is sent by the device that reached the space first; the other is told", async () => {
  const { first, second, call, other, invoice } = await sharedPair("wanjiru@example.com");
  // Apart, each queues the invoice; neither sends it before the space has ruled.
  await harness.setOffline(second.page, true);
  assert.equal((await other("etimsEnqueue", [saleOf(invoice)])).kraHold, "waiting");
  const mine = await call("etimsEnqueue", [saleOf(invoice)]);
  await waitUntil(async () => (await call("etimsDocs", [{ invoiceId: invoice.id }]))[0].kraHold === null, 60_000);
  await harness.setOffline(second.page, false);

  // The second device's queuing lost: it holds the first device's document, sent from there.
  await waitUntil(async () => (await other("etimsDocs", [{ invoiceId: invoice.id }])).map((doc) => doc.id).join() === mine.id, 60_000);
  assert.equal((await other("etimsDocs", [{ invoiceId: invoice.id }]))[0].kraHold, "elsewhere");
  await second.page.goto("/settings/sync");
  const clashed = second.page.locator("[data-slot=sync-conflicts] li").filter({ hasText: `Sale of ${invoice.number}` });
  await clashed.getByText(changedFirstOn(fake, (await call("syncInfo")).state.spaceId)).waitFor({ timeout: 30_000 });
  await shot(second.page, "queued-twice-clash");
  assert.deepEqual(await call("syncConflicts"), [], "the device that came first lists nothing");
  assert.deepEqual(await other("syncRejects"), [], "nothing was refused");
  await second.page.goto(`/invoices/${invoice.id}`);
  await second.page.locator("[data-slot=invoice-etims]").getByText("It is sent to KRA from the device that queued it.").waitFor({ timeout: 20_000 });
  await shot(second.page, "queued-twice-sent-elsewhere");
  // What failed to load while the device was offline is all that went wrong.
  assert.deepEqual(
    second.page.problems.filter((problem) => !problem.includes("ERR_INTERNET_DISCONNECTED")),
    [],
  );
  await first.page.close();
  await second.page.close();
});

test("a sale held by a device gone for 14 days is taken over and sent from the other", async () => {
  const { first, second, call, other, invoice } = await sharedPair("akinyi@example.com");

  // Queued on the first device, which sends it once the space has its claim.
  const sale = await call("etimsEnqueue", [{ kind: "sale", invoiceId: invoice.id, ref: invoice.number, payload: {}, subtotal: invoice.subtotal, tax: invoice.tax }]);
  assert.equal(sale.kraHold, "waiting");
  await waitUntil(async () => (await other("etimsDocs", [{ invoiceId: invoice.id }])).length === 1, 60_000);
  const [held] = await other("etimsDocs", [{ invoiceId: invoice.id }]);
  assert.equal(held.kraHold, "elsewhere");
  await second.page.goto(`/invoices/${invoice.id}`);
  const fiscal = second.page.locator("[data-slot=invoice-etims]");
  await fiscal.getByText("It is sent to KRA from the device that queued it.").waitFor({ timeout: 20_000 });
  assert.equal(await fiscal.getByRole("button", { name: "Send from this device" }).count(), 0);
  await shot(second.page, "sent-elsewhere");

  // The first device is never opened again; fifteen days on, the second may take the sale over.
  await first.page.close();
  await harness.setClock("2026-03-17T07:00:00Z");
  await second.page.reload();
  await fiscal.getByText("The device that queued it has not been seen for more than 14 days", { exact: false }).waitFor({ timeout: 20_000 });
  await shot(second.page, "stranded");
  await fiscal.getByRole("button", { name: "Send from this device" }).click();
  await second.page.getByText("This device now sends it to KRA").first().waitFor({ timeout: 20_000 });
  // Sent once the space takes this device's claim on it.
  await waitUntil(async () => (await other("etimsDocs", [{ invoiceId: invoice.id }]))[0].kraHold === null, 60_000);
  await fiscal.getByRole("button", { name: "Send from this device" }).waitFor({ state: "detached", timeout: 20_000 });
  await fiscal.getByText("It is sent to KRA once your other devices agree that this device sends it.").waitFor({ state: "detached", timeout: 20_000 });
  assert.equal(await fiscal.locator("[data-slot=etims-hold]").count(), 0, "this device sends it");
  await dismissToasts(second.page);
  await shot(second.page, "taken-over");
  assert.deepEqual(second.page.problems, []);
});

test("a supplier invoice's answer given on a device gone for 14 days is told to KRA from the other", async (t) => {
  // This computer is the books' fiscal device, so the tax page offers KRA's supplier invoices.
  harness.host.etims.script({ device: { tin: "P000111222Q" } });
  t.after(() => harness.host.etims.reset());
  const { first, second, call, other } = await sharedPair("juma@example.com");
  await call("setBusinessProfile", [{ taxId: "P000111222Q", vatRegistered: true }]);
  const purchase = {
    id: "P051234567X-00-INV-7", supplierName: "Mombasa Stationers", supplierPin: "P051234567X", invoiceNumber: "INV-7",
    date: "2026-03-16", total: 11_600, tax: 1_600, fetchedAt: "2026-03-17T09:00:00Z",
    raw: { id: "P051234567X-00-INV-7", lines: [{ name: "Printer paper", quantity: 1, unitPrice: 11_600, total: 11_600, taxType: "B" }] },
  };
  await call("etimsSavePurchases", [[purchase]]);
  await call("etimsDecidePurchase", [purchase.id, "rejected"]);
  await waitUntil(async () => (await other("etimsPurchases"))?.[0]?.decision === "rejected", 60_000);
  assert.equal((await other("etimsPurchases"))[0].kraHold, "elsewhere");

  // Its device never comes back; sixteen days on, this one tells KRA instead.
  await first.page.close();
  await harness.setClock("2026-04-02T07:00:00Z");
  await second.page.goto("/tax?view=shield");
  const row = second.page.getByRole("region", { name: "Supplier invoices from KRA" }).locator("[data-slot=kra-purchase]").filter({ hasText: "Mombasa Stationers" });
  await row.getByText("The device that gave this answer has not been seen for more than 14 days, so it may never tell KRA. Tell KRA from this device instead.").waitFor({ timeout: 20_000 });
  await shot(second.page, "purchase-stranded");
  await row.getByRole("button", { name: "Tell KRA from this device" }).click();
  await second.page.getByText("Saved. Once your other devices agree on this answer, use Tell KRA.").first().waitFor({ timeout: 20_000 });
  await waitUntil(async () => (await other("etimsPurchases"))[0].kraHold === null, 60_000);
  await second.page.reload();
  await row.getByRole("button", { name: "Tell KRA", exact: true }).click({ timeout: 20_000 });
  await waitUntil(async () => (await other("etimsPurchases"))[0].kraState === "sent", 30_000);
  await row.getByText("Rejected", { exact: true }).waitFor({ timeout: 20_000 });
  await dismissToasts(second.page);
  await shot(second.page, "purchase-told");
  assert.deepEqual(second.page.problems, []);
});
