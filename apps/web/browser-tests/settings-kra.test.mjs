// The KRA settings in Chromium through the real engine, signed in on the fake
// service whose KRA gateway is in test mode: the taxes KRA lists on the
// business's PIN fetched and applied to the book (PIN and VAT registration),
// a PIN proven for filing with the live hint under its field, after the form's
// own checks and a refusal from KRA shown as text, and the hint under the
// business's own PIN field.
import assert from "node:assert/strict";
import { test } from "node:test";
import { kraOf } from "../../../tests/fakes/web-service/kra.mjs";
import { harnessForFile, pageOnSetUpBook, screenshots } from "./helpers.mjs";
import { signedInOnFake } from "./tax-seeds.mjs";

const EMAIL = "wanjiku@example.com";
const PIN = "A012345678B";
const shot = screenshots("settings-kra");
const harness = await harnessForFile({ webService: true });
const fake = harness.webService;

test("a Kenyan book applies the taxes on its PIN and proves a PIN for filing", async () => {
  await signedInOnFake(harness, EMAIL, "Wanjiku Kamau");
  const kra = kraOf(fake.state);
  kra.obligations.set(PIN, [
    { id: "9", name: "Value Added Tax (VAT)" },
    { id: "1", name: "Income Tax - Resident Individual" },
    { id: "44", name: "VAT on Imported Services <b>now</b>" },
  ]);
  kra.pinChecks.set(PIN, { valid: true, name: "Wanjiku Kamau", problem: null });

  const { page, call } = await pageOnSetUpBook(harness, "/settings");
  await page.setViewportSize({ width: 1280, height: 900 });
  await call("setBusinessProfile", [{ taxId: "a012 345 678b" }]);
  // The settings list offers KRA once the gateway says it is there.
  await page.getByRole("link", { name: /KRA/ }).first().click({ timeout: 20_000 });
  await page.getByRole("heading", { level: 1, name: "KRA" }).waitFor({ timeout: 20_000 });
  await page.getByText("KRA test mode: nothing here is really filed or checked against live records.").waitFor();
  assert.deepEqual(JSON.parse(await call("getMeta", ["kra.status"])).environment, "sandbox", "the status is kept in the book");

  // Taxes on the PIN: asked, listed in plain words (KRA's own name, as text, for the rest), applied.
  await page.getByRole("button", { name: "Get them from KRA" }).click();
  await page.getByText("KRA has 3 taxes on your PIN:").waitFor();
  const taxes = await page.getByRole("list", { name: "Taxes on your PIN" }).innerText();
  assert.deepEqual(taxes.split("\n"), ["VAT: monthly, on what you sell", "Income tax: yearly return on your profit", "VAT on Imported Services <b>now</b>"]);
  await shot(page, "1-taxes");
  await page.getByRole("button", { name: "Use these" }).click();
  await page.getByText("Applied", { exact: true }).waitFor();
  const kept = JSON.parse(await call("getMeta", ["kra.obligations"]));
  assert.deepEqual([kept.pin, kept.obligations.length], [PIN, 3]);
  const profile = await call("getBusinessProfile");
  assert.deepEqual([profile.taxId, profile.vatRegistered], [PIN, true]);
  assert.equal(fake.requests.filter((request) => request.path === `/api/kra/obligations/${PIN}`).length, 1);

  // Proving a PIN: the form's checks first, then KRA's refusal, then the proof.
  await page.getByRole("button", { name: "Prove another PIN" }).click();
  const dialog = page.getByRole("dialog", { name: "Prove a PIN is yours" });
  await dialog.getByRole("button", { name: "Prove it's mine" }).click();
  for (const problem of ["A KRA PIN is a letter, 9 digits and a letter", "Enter the ID number", "Enter the name"]) {
    await dialog.getByText(problem).waitFor();
  }
  assert.equal(fake.requests.filter((request) => request.path === "/api/kra/pin/verify").length, 0, "nothing is sent before the form is right");
  await dialog.getByLabel("KRA PIN").fill("a012 345 678b");
  await dialog.getByText("KRA: Wanjiku Kamau").waitFor();
  await dialog.getByLabel("ID number").fill(" 12345678 ");
  await dialog.getByLabel("Name").fill("Wanjiku Kamau");
  kra.verifyOutcome = { status: 422, error: "rejected", message: "KRA says the ID does not match the PIN." };
  await dialog.getByRole("button", { name: "Prove it's mine" }).click();
  await dialog.getByRole("alert").filter({ hasText: "KRA says the ID does not match the PIN." }).waitFor();
  await shot(page, "2-prove-refused");
  kra.verifyOutcome = "verified";
  await dialog.getByRole("button", { name: "Prove it's mine" }).click();
  await dialog.waitFor({ state: "detached" });
  const proven = page.getByRole("list", { name: "Proven PINs" });
  await proven.getByText("Can file").waitFor();
  assert.match(await proven.innerText(), /A012345678B[\s\S]*Can file[\s\S]*Wanjiku Kamau/);
  const verify = fake.requests.filter((request) => request.path === "/api/kra/pin/verify").at(-1);
  assert.deepEqual(verify.body, { pin: PIN, taxpayerType: "KE", taxpayerId: "12345678", name: "Wanjiku Kamau" });
  const status = JSON.parse(await call("getMeta", ["kra.status"]));
  assert.deepEqual(status.pins.map((pin) => [pin.pin, pin.state]), [[PIN, "verified"]]);
  await shot(page, "3-proven");

  await page.setViewportSize({ width: 390, height: 844 });
  await proven.getByText("Can file").waitFor();
  await shot(page, "4-phone");

  // The business's own PIN field asks KRA too, and says what KRA has no taxpayer for.
  kra.pinChecks.set("P051234567X", { valid: false, name: null, problem: null });
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.goto("/settings/business");
  const pinField = page.getByRole("textbox", { name: "KRA PIN" });
  await pinField.fill("p051 234 567x");
  await page.getByText("KRA has no taxpayer with this PIN").waitFor();
  assert.deepEqual(fake.requests.filter((request) => request.path === "/api/kra/pin-check").at(-1).body, { pin: "P051234567X" });
  await shot(page, "5-business-pin");
});
