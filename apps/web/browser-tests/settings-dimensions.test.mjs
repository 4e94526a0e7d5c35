// Settings → Branches and projects and Settings → Locations on a set-up book, in
// Chromium through the real engine: codes offered from names, edits, archiving with
// undo, the spreadsheet import that saves all rows or none, and stock locations.
// Screenshots go to build/web-screenshots/settings-dimensions-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { harnessForFile, pageOnSetUpBook, screenshots, waitUntil } from "./helpers.mjs";

const shot = screenshots("settings-dimensions");
const HEADER = "id,kind,code,name,archived,isDefault";

const harness = await harnessForFile({ webService: true });

async function importCsv(page, text) {
  const chooser = page.waitForEvent("filechooser");
  await page.getByRole("button", { name: "CSV" }).click();
  await page.getByRole("menuitem", { name: "Import from a spreadsheet" }).click();
  await (await chooser).setFiles({ name: "dimensions.csv", mimeType: "text/csv", buffer: Buffer.from(text) });
}

async function menu(page, name, item) {
  await page.getByRole("button", { name: `Actions for ${name}`, exact: true }).click();
  await page.getByRole("menuitem", { name: item }).click();
}

test("branches and projects: codes from names, edit, archive with undo, import", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/settings/dimensions");
  await page.setViewportSize({ width: 1280, height: 1000 });
  await page.getByText("Track money by branch, department or project. Switch it on in Features.").waitFor({ timeout: 20_000 });
  assert.equal(await page.getByRole("button", { name: "CSV" }).count(), 0, "no import while the module is off");
  await shot(page, "off");

  await call("setModuleEnabled", ["dimensions", true]);
  await page.reload();
  const branches = page.getByRole("region", { name: "Branches" });
  const projects = page.getByRole("region", { name: "Projects" });
  await branches.getByText("Add your first branch to see each shop or site on its own.").waitFor({ timeout: 20_000 });

  const name = branches.getByRole("textbox", { name: "Name" });
  const code = branches.getByRole("textbox", { name: "Code" });
  await name.fill("Nairobi");
  assert.equal(await code.inputValue(), "NAI");
  await name.press("Enter");
  await page.getByText("Nairobi saved").waitFor();
  assert.equal(await name.inputValue(), "", "the add row clears");
  assert.ok(await name.evaluate((input) => input === input.ownerDocument.activeElement), "and keeps the focus");

  await name.fill("Nairobi CBD branch");
  assert.equal(await code.inputValue(), "NCB");
  await branches.getByRole("button", { name: "Add" }).click();
  await page.getByText("Nairobi CBD branch saved").waitFor();
  await name.fill("Naivasha");
  await branches.getByRole("cell", { name: "NCB" }).waitFor();
  assert.equal(await code.inputValue(), "NAI2", "NAI is taken");
  await name.press("Enter");
  await page.getByText("Naivasha saved").waitFor();

  // A typed code stops the offer; one held by another branch in any case is named at once.
  await name.fill("Thika");
  await code.fill("nai");
  assert.equal(await code.inputValue(), "NAI");
  await branches.getByText("Nairobi already uses NAI").waitFor();
  await name.press("Escape");
  assert.equal(await name.inputValue(), "");

  await projects.getByRole("textbox", { name: "Name" }).fill("Riverside fit-out");
  assert.equal(await projects.getByRole("textbox", { name: "Code" }).inputValue(), "RFO");
  await projects.getByRole("button", { name: "Add" }).click();
  await page.getByText("Riverside fit-out saved").waitFor();

  // Clicking a name edits the row in place.
  await branches.getByRole("button", { name: "Nairobi CBD branch", exact: true }).click();
  const editName = branches.getByRole("textbox", { name: "Name" }).first();
  await editName.fill("Nairobi CBD");
  await branches.getByRole("button", { name: "Save" }).click();
  await page.getByText("Nairobi CBD saved").waitFor();

  // The first branch became the default; another made default, archived and brought
  // back by Undo keeps its default mark.
  await branches.getByText("Default", { exact: true }).waitFor();
  await menu(page, "Naivasha", "Make default");
  await page.getByText("Naivasha saved").waitFor();
  // Archived only once the list shows the new default, as a person would see it.
  await branches.getByRole("row").filter({ hasText: "Naivasha" }).getByText("Default", { exact: true }).waitFor();
  await menu(page, "Naivasha", "Archive");
  await page.getByText("Naivasha archived").waitFor();
  await shot(page, "archived-toast");
  await page.getByRole("button", { name: "Undo" }).click();
  await page.getByText("Naivasha restored").waitFor();
  let listed = await call("listDimensions", [{}]);
  const naivasha = listed.find((row) => row.code === "NAI2");
  assert.deepEqual([naivasha.archived, naivasha.isDefault], [false, true]);
  assert.equal(listed.find((row) => row.code === "NCB").name, "Nairobi CBD");
  const nairobi = listed.find((row) => row.code === "NAI");

  await menu(page, "Nairobi CBD", "Archive");
  await page.getByText("Nairobi CBD archived").waitFor();
  await branches.getByRole("button", { name: "Show 1 archived" }).click();
  await branches.getByRole("button", { name: "Restore" }).waitFor();
  await shot(page, "page");

  // Two rows with one code for one kind: nothing is saved.
  const before = await call("listDimensions", [{}]);
  await importCsv(page, `${HEADER}\nd-one,department,SAL,Sales,false,false\nd-two,department,SAL,Sales again,false,false\n`);
  await page.getByText("Import failed").waitFor();
  await page.getByText("Two rows use the same code for the same type. Nothing was imported.").waitFor();
  assert.deepEqual(await call("listDimensions", [{}]), before);

  await importCsv(page, `${HEADER}\n,department,KIT,Kitchen,false,false\n${nairobi.id},branch,NAI,Nairobi HQ,false,true\n`);
  await page.getByText("1 added, 1 updated").waitFor();
  await page.getByRole("region", { name: "Departments" }).getByRole("button", { name: "Kitchen", exact: true }).waitFor();
  listed = await call("listDimensions", [{}]);
  assert.equal(listed.find((row) => row.id === nairobi.id).name, "Nairobi HQ");
  await shot(page, "imported");

  // The card's list export, through the kit to a file the desktop's dialog granted.
  harness.host.files.nextChoice = { name: "branches.csv" };
  await branches.getByRole("button", { name: "Export" }).click();
  await page.getByRole("menuitem", { name: "CSV", exact: true }).click();
  await waitUntil(() => harness.host.files.written.has("branches.csv"));
  const csv = harness.host.files.written.get("branches.csv").toString("utf8");
  assert.match(csv, /Name,Code,Status/);
  assert.match(csv, /Nairobi HQ,NAI,Default/);
  assert.match(csv, /Nairobi CBD,NCB,Archived/);

  const toasts = page.getByRole("region", { name: "Notifications" }).getByRole("button", { name: "Close" });
  // A toast may leave on its own while this closes it.
  while ((await toasts.count()) > 0) await toasts.first().click({ timeout: 2_000 }).catch(() => {});
  await page.setViewportSize({ width: 390, height: 844 });
  await branches.getByRole("textbox", { name: "Name" }).last().fill("Kisumu depot");
  await shot(page, "phone");
  assert.deepEqual(page.problems, []);
});

test("locations: switched on, added with offered codes, made default, archived", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/settings/locations");
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.getByText("Stock locations are off").waitFor({ timeout: 20_000 });
  await shot(page, "locations-off");
  await page.getByRole("button", { name: "Switch on locations" }).click();
  await page.getByText("No locations yet").waitFor({ timeout: 10_000 });
  const modules = await call("listModules");
  assert.equal(modules.find((row) => row.id === "locations").enabled, true);

  await page.getByRole("button", { name: "Add location" }).click();
  let dialog = page.getByRole("dialog", { name: "Add a location" });
  await dialog.getByRole("textbox", { name: "Name" }).fill("Westlands shop");
  assert.equal(await dialog.getByRole("textbox", { name: "Code" }).inputValue(), "WESTLANDS");
  const firstDefault = dialog.getByRole("switch", { name: "Default location" });
  assert.equal(await firstDefault.getAttribute("aria-checked"), "true");
  assert.ok(await firstDefault.isDisabled(), "the first location is the default");
  await shot(page, "location-dialog");
  await dialog.getByRole("button", { name: "Save" }).click();
  await page.getByText("Location saved").waitFor();

  await page.getByRole("button", { name: "Add location" }).click();
  dialog = page.getByRole("dialog", { name: "Add a location" });
  await dialog.getByRole("textbox", { name: "Name" }).fill("Westlands annex");
  assert.equal(await dialog.getByRole("textbox", { name: "Code" }).inputValue(), "WESTLANDS-2");
  await dialog.getByRole("button", { name: "Save" }).click();
  await dialog.waitFor({ state: "detached" });

  await menu(page, "Westlands annex", "Make default");
  await page.getByText("Westlands annex is now the default").waitFor();
  await menu(page, "Westlands shop", "Archive");
  const confirm = page.getByRole("dialog", { name: "Archive Westlands shop?" });
  await confirm.getByText("It leaves the pickers. History stays.").waitFor();
  await confirm.getByRole("button", { name: "Archive" }).click();
  await page.getByText("Location archived").waitFor();
  await page.getByRole("button", { name: "Archived (1)" }).waitFor();

  const branches = await call("listDimensions", [{ kind: "branch" }]);
  assert.deepEqual(
    branches.map((row) => [row.code, row.archived, row.isDefault]).sort(),
    [
      ["WESTLANDS", true, false],
      ["WESTLANDS-2", false, true],
    ],
  );
  // What each location holds comes from the stock report by location: the one
  // location in the list holds nothing yet.
  assert.equal(await page.getByText("Nothing held").count(), 1);
  await shot(page, "locations");

  // With every branch archived, the next location is the default whatever the switch would say.
  await menu(page, "Westlands annex", "Archive");
  await page.getByRole("dialog", { name: "Archive Westlands annex?" }).getByRole("button", { name: "Archive" }).click();
  await page.getByRole("button", { name: "Archived (2)" }).waitFor();
  await page.getByRole("button", { name: "Add location" }).click();
  dialog = page.getByRole("dialog", { name: "Add a location" });
  await dialog.getByRole("textbox", { name: "Name" }).fill("Kisumu depot");
  const onlyDefault = dialog.getByRole("switch", { name: "Default location" });
  assert.equal(await onlyDefault.getAttribute("aria-checked"), "true");
  assert.ok(await onlyDefault.isDisabled(), "the only active location is the default");
  await dialog.getByRole("button", { name: "Save" }).click();
  await dialog.waitFor({ state: "detached" });
  const kisumu = (await call("listDimensions", [{ kind: "branch" }])).find((row) => row.code === "KISUMU");
  assert.equal(kisumu.isDefault, true);
  await page.getByRole("listitem", { name: "Kisumu depot" }).getByText("Default", { exact: true }).waitFor();
  assert.deepEqual(page.problems, []);
});

test("a dimensions read that fails is shown as a failure with a retry, not as the module switched off", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/settings");
  await call("setModuleEnabled", ["dimensions", true]);
  let failures = 1;
  await page.route("**/ipc/db_request", (route) => {
    const envelope = route.request().postDataJSON();
    if (envelope?.method !== "listDimensions" || failures === 0) return route.fallback();
    failures -= 1;
    return route.fulfill({ status: 400, contentType: "application/json", body: JSON.stringify({ code: "UNAVAILABLE", message: "The books could not be read." }) });
  });
  await page.goto("/settings/dimensions");
  await page.setViewportSize({ width: 1280, height: 800 });
  const failed = page.getByRole("alert").filter({ hasText: "Your branches and projects could not be read." });
  await failed.waitFor({ timeout: 20_000 });
  assert.equal(await page.getByText("Track money by branch, department or project. Switch it on in Features.").count(), 0);
  assert.equal(await page.getByRole("button", { name: "CSV" }).count(), 0, "no import over an unread list");
  await shot(page, "read-failed");
  await failed.getByRole("button", { name: "Try again" }).click();
  await page.getByRole("region", { name: "Branches" }).getByText("Add your first branch to see each shop or site on its own.").waitFor({ timeout: 10_000 });
  await page.getByRole("button", { name: "CSV" }).waitFor();
  // The failed read itself is the only complaint.
  assert.deepEqual(page.problems.filter((problem) => !/status of 400/.test(problem)), []);
});
