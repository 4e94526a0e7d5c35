// Settings → AI on a set-up device book, in Chromium through the real engine: the
// owner picks a mode and preferences, gives a role its own limits and a lower autonomous limit to
// every other role, and both stick across a reload.
// Screenshots go to build/web-screenshots/settings-assistant-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { harnessForFile, pageOnSetUpBook, screenshots } from "./helpers.mjs";

const shot = screenshots("settings-assistant");
const harness = await harnessForFile();

const AUTONOMOUS_DEFAULT =
  "Below 50,000.00, outside payroll, payment runs and eTIMS, the assistant applies drafts, postings, set-up changes, money-out, sending, critical and irreversible changes by itself. Everything else waits for your tap.";

test("the owner's mode and the team policy are saved and stick", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/settings/assistant", { viewport: { width: 1280, height: 1000 } });
  const modes = page.getByRole("radiogroup", { name: "Assistant mode" });
  await modes.getByText(AUTONOMOUS_DEFAULT).waitFor({ timeout: 20_000 });
  await page.getByText("Mode, team policy and activity", { exact: true }).waitFor();
  assert.ok(await modes.getByRole("radio", { name: /^Auto\b/ }).isChecked(), "a person starts in Auto");

  await modes.getByRole("radio", { name: /^Autonomous/ }).check();
  await page.getByText("Autonomous mode is on").waitFor();
  assert.equal((await call("aiMode")).selected, "autonomous");

  // Preferences save beside the mode and leave it as chosen.
  await page.getByRole("switch", { name: "Show names to the assistant" }).click();
  await page.getByRole("checkbox", { name: "Invoice", exact: true }).check();
  await page.getByRole("button", { name: "Save preferences" }).click();
  await page.getByText("Preferences saved").waitFor();
  assert.deepEqual(await call("aiPrefs"), { autoApply: ["invoice"], mode: "autonomous", noticeSeen: false, shareNames: true });

  // A limit that is no amount is named and nothing is sent.
  const everyOther = page.getByRole("region", { name: "Every other role" });
  const limit = everyOther.getByRole("textbox", { name: "Autonomous limit for Every other role" });
  await limit.fill("lots");
  await page.getByRole("button", { name: "Save policy" }).click();
  await page.getByText("Enter the Autonomous limit for Every other role as an amount, like 50,000.").waitFor();
  assert.deepEqual((await call("aiPolicy")).roles, []);

  await limit.fill("20,000");
  await page.getByRole("combobox", { name: "Role with its own limits" }).click();
  await page.getByRole("option", { name: "Sales", exact: true }).click();
  await page.getByRole("button", { name: "Add role" }).click();
  const sales = page.getByRole("region", { name: "Sales" });
  await sales.getByRole("checkbox", { name: "Sales may choose Autonomous" }).uncheck();
  await page.getByRole("button", { name: "Save policy" }).click();
  await page.getByText("AI policy saved").waitFor();

  const stored = await call("aiPolicy");
  assert.equal(stored.defaultRole.modes.find((mode) => mode.mode === "autonomous").amountThreshold, 2_000_000);
  assert.deepEqual(stored.roles.map((role) => [role.role, role.allowedModes]), [["Sales", ["ask", "auto"]]]);

  await page.reload();
  await modes.getByText(/^Below 20,000\.00, outside payroll/).waitFor({ timeout: 20_000 });
  assert.ok(await modes.getByRole("radio", { name: /^Autonomous/ }).isChecked(), "the mode sticks");
  assert.equal(await limit.inputValue(), "20,000.00");
  assert.equal(await sales.getByRole("checkbox", { name: "Sales may choose Autonomous" }).isChecked(), false);
  assert.equal(await sales.getByRole("textbox", { name: "Autonomous limit for Sales" }).inputValue(), "20,000.00", "a new role starts from the other roles' limits");
  await page.getByText("The assistant has not proposed any changes yet.").waitFor();
  await shot(page, "saved");
  assert.deepEqual(page.problems, []);
});

test("the assistant is switched off and on for the book, and contacts get the names it sees", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/settings/assistant", {
    viewport: { width: 1280, height: 1000 },
    prepare: async (engine) => {
      for (const name of ["Wanjiku Traders", "Otieno Hardware"]) await engine("upsertContact", [{ kind: "customer", name }]);
    },
  });
  const power = page.getByRole("switch", { name: "Use the assistant in these books" });
  await power.waitFor({ timeout: 20_000 });
  assert.ok(await power.isChecked(), "a book starts with the assistant on");
  await power.click();
  await page.getByText("The assistant is off for these books").waitFor();
  assert.equal(await call("aiEnabled"), false);
  await page.reload();
  await power.waitFor({ timeout: 20_000 });
  assert.equal(await power.isChecked(), false, "off sticks");

  const names = page.getByRole("form", { name: "Add a name" });
  await page.getByText("No names yet.", { exact: false }).waitFor();
  const pick = async (contact) => {
    const picker = names.getByRole("combobox", { name: "Contact" });
    await picker.click();
    await picker.fill(contact.split(" ")[0]);
    await page.getByRole("option", { name: contact }).click();
  };
  await pick("Wanjiku Traders");
  await names.getByLabel("Name the assistant sees").fill("Customer W");
  await names.getByRole("button", { name: "Add name" }).click();
  await page.getByText("Name saved").waitFor();
  const wanjiku = (await call("listContacts", [{ search: "Wanjiku" }]))[0];
  assert.deepEqual(await call("aiAliases"), [{ kind: "contact", realId: wanjiku.id, alias: "Customer W" }]);
  const table = page.getByRole("table", { name: "Names the assistant sees" });
  assert.match((await table.getByRole("row", { name: /Wanjiku Traders/ }).innerText()).replace(/\s+/g, " "), /Wanjiku Traders Contact Customer W/);

  // A name another contact already goes by is refused before anything is sent.
  await pick("Otieno Hardware");
  await names.getByLabel("Name the assistant sees").fill("Customer W");
  await names.getByRole("button", { name: "Add name" }).click();
  await names.getByRole("alert").getByText("Someone else already goes by Customer W. Choose another name.").waitFor();
  assert.equal((await call("aiAliases")).length, 1);

  await power.click();
  await page.getByText("The assistant is on for these books").waitFor();
  assert.equal(await call("aiEnabled"), true);
  await shot(page, "switch-and-names");
  assert.deepEqual(page.problems, []);
});
