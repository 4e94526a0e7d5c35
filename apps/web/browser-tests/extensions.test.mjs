// Your own lists and tasks in Chromium through the real engine, with packages signed by a
// key made for this run: the module off, then nothing installed; a package added through
// its sheet (each list's fields with their kinds), set up, back and set up again, and
// switched on; its list's records added, refused, edited, moved and discarded; 120 records paged by "Load more"; the report the package adds; a task's run
// counted on its row and listed under "What it did"; and a sole owner's switch-on with
// its note, its lists in the sidebar, a pause and a removal from the extension's row.
// Screenshots go to build/web-screenshots/extensions-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { blockPackage, fleetManifest, makeSigningKey, signPackage, trustOf } from "../../../tests/ext-packages/packages.mjs";
import { engineCall, harnessForFile, screenshots, setUpDeviceBook, waitUntil } from "./helpers.mjs";

const key = makeSigningKey();
const harness = await harnessForFile({ packageTrust: trustOf(key) });
const shot = screenshots("extensions");

// Vehicles without steps, beside the fleet's trips.
function vehicleType() {
  return {
    type: "x.fleet.vehicle",
    label: { one: "Vehicle", many: "Vehicles" },
    permissions: { view: "x.fleet.view", edit: "x.fleet.edit" },
    fields: [{ key: "plate", type: "text", label: "Plate", max: 20, class: "general" }],
    dims: { branch: "none", department: "none", project: "none" },
    retention: "P2Y",
    display: "plate",
  };
}

// The fleet block with what the screens show: trips editable while drafts, with a report
// of their cost by stage and month, and vehicles without steps.
function fleetWithVehicles() {
  const manifest = fleetManifest("1.0.0");
  const trip = manifest.records[0];
  trip.numbering = { prefix: "TR" };
  trip.states.editableIn = ["draft"];
  trip.states.transitions.push({ from: "sent", action: "cancel", to: "done", note: true });
  manifest.records.push(vehicleType());
  manifest.reports = [
    { id: "cost_by_stage", label: "Trip costs by stage", record: "x.fleet.trip", measure: { op: "sum", field: "cost" }, groupBy: ["state"], byMonth: "created_at" },
  ];
  return JSON.stringify(signPackage(blockPackage(manifest), key));
}

async function openBook(name, modulesOn) {
  const { page, businessId } = await setUpDeviceBook(harness, name);
  const engine = (method, args = []) => engineCall(harness, businessId, method, args);
  if (modulesOn) for (const module of ["approvals", "extensions"]) await engine("setModuleEnabled", [module, true]);
  const origin = new URL(page.url()).origin;
  const go = async (pathname, heading) => {
    await page.goto(`${origin}${pathname}`, { waitUntil: "load" });
    await page.getByRole("heading", { level: 1, name: heading }).waitFor({ timeout: 20_000 });
  };
  return { page, engine, go };
}

const sheet = (page) => page.getByRole("dialog");

async function choose(scope, page, name, option) {
  await scope.getByRole("combobox", { name }).click();
  await page.getByRole("option", { name: option, exact: true }).click();
  await page.getByRole("listbox").waitFor({ state: "hidden" });
}

test("with the module off only the way to switch it on shows; on, nothing is installed yet", async () => {
  const { page, engine, go } = await openBook("Duka la Orodha", false);
  await go("/settings/extensions", "Your own lists and tasks");
  await page.getByText("Switch on your own lists first").waitFor();
  assert.equal(await page.getByRole("link", { name: "See features" }).getAttribute("href"), "/settings/blocks");
  assert.equal(await page.getByRole("tab").count(), 0, "no tabs while it is off");
  await shot(page, "off");
  await go("/x/x.fleet.trip", "Records");
  await page.getByText("Your own lists and tasks is off.", { exact: false }).waitFor();

  for (const module of ["approvals", "extensions"]) await engine("setModuleEnabled", [module, true]);
  await go("/settings/extensions", "Your own lists and tasks");
  await page.getByText("Nothing switched on yet").waitFor();
  await page.getByText("Add a ready-made list or make your own.").waitFor();
  // The header's way to a new task opens the ready-made lists.
  await page.getByRole("button", { name: "Make an automatic task" }).click();
  await page.getByRole("tab", { name: "Ready-made", selected: true }).waitFor();
  await page.getByText("No ready-made lists here yet").waitFor();
  await shot(page, "empty");
  await go("/x/x.fleet.vehicle", "Records");
  await page.getByText("This list isn't in these books").waitFor();
  assert.deepEqual(page.problems, []);
});

test("a package added from its file, set up and switched on; its trips added, refused, edited, moved and discarded; its report", async () => {
  const { page, engine, go } = await openBook("Duka la Magari", true);
  await go("/settings/extensions", "Your own lists and tasks");
  await page.getByText("Nothing switched on yet").waitFor();

  // A file that is no package is refused before the engine sees it.
  await page.getByLabel("Package file").setInputFiles({ name: "notes.json", mimeType: "application/json", buffer: Buffer.from('{"hello":1}') });
  await page.getByText("This isn't a Tavoro block file (.tblock).").waitFor();

  await page.getByLabel("Package file").setInputFiles({ name: "fleet.tblock", mimeType: "application/json", buffer: Buffer.from(fleetWithVehicles()) });
  await sheet(page).getByRole("heading", { name: "Add Fleet" }).waitFor();
  await sheet(page).getByText("What it adds").waitFor();
  await sheet(page).getByText("Nothing about people").waitFor();
  await sheet(page).getByText("Only when someone uses it. Your plan allows 2,000 a day").waitFor();
  // Owner holds every permission and cannot be changed; a viewer may see trips.
  assert.equal(await sheet(page).getByRole("checkbox", { name: "Owner: Record trips" }).isDisabled(), true);
  assert.equal(await sheet(page).getByRole("checkbox", { name: "Viewer: See trips" }).isChecked(), true);
  // Each list's fields with the kind of entry each takes.
  const kinds = async (list) => (await sheet(page).getByLabel(`Fields of ${list}`).locator('[data-slot="field-kind"]').allInnerTexts()).map((text) => text.replace(/\s+/g, " ").trim());
  assert.ok((await kinds("Trips")).includes("Trip cost Money"), "the trip's cost is money");
  assert.deepEqual(await kinds("Vehicles"), ["Plate Words"]);
  await shot(page, "add-sheet");
  await sheet(page).getByRole("button", { name: "Add Fleet" }).click();

  await sheet(page).getByText("Set up").waitFor();
  const next = sheet(page).getByRole("button", { name: "Next" });
  assert.equal(await next.isDisabled(), true, "Next waits for the approvers");
  await sheet(page).getByRole("combobox", { name: "Tax class" }).click();
  const classes = await page.getByRole("option").allTextContents();
  assert.deepEqual(classes, ["standard", "zero_rated", "exempt", "non_vat"]);
  await page.getByRole("option", { name: "zero_rated", exact: true }).click();
  await choose(sheet(page), page, "Approvers? *", "Accountant");
  await shot(page, "set-up");
  await next.click();
  // "Back" returns to the settings just bound, as they were chosen.
  await sheet(page).getByRole("button", { name: "Switch on" }).waitFor();
  await shot(page, "switch-step");
  await sheet(page).getByRole("button", { name: "Back" }).click();
  await sheet(page).getByRole("combobox", { name: "Tax class" }).getByText("zero_rated").waitFor();
  await sheet(page).getByRole("combobox", { name: "Approvers? *" }).getByText("Accountant").waitFor();
  await next.click();

  const switchOn = sheet(page).getByRole("button", { name: "Switch on" });
  await switchOn.click();
  // A sole owner's own OK needs a note; the button waits for one.
  const switched = page.getByText("Fleet switched on");
  const asked = sheet(page).getByText("You're the only one who can give the OK. Add a note.");
  const outcome = await Promise.race([switched.waitFor().then(() => "on"), asked.waitFor().then(() => "note")]);
  if (outcome === "note") {
    assert.equal(await switchOn.isDisabled(), true, "no OK without a note");
    await sheet(page).getByLabel("Note for the record").fill("Checked with the fleet manager");
    await switchOn.click();
    await switched.waitFor();
  }
  await sheet(page).waitFor({ state: "hidden" });
  const settings = await engine("extList");
  assert.equal(settings[0].enabled, true);
  assert.equal((await engine("extManifest", ["x.fleet"])).id, "x.fleet");

  await page.getByText("Shows under Stock").waitFor();
  await page.getByRole("link", { name: "Open" }).click();
  await page.getByRole("heading", { level: 1, name: "Trips" }).waitFor();
  await page.getByText("No trips yet").waitFor();
  await page.getByText("Add the first trip.").waitFor();
  await shot(page, "list-empty");

  // A cost with three decimals is refused under its field; the same typed with a comma is sent with two.
  await page.getByRole("button", { name: "Add trip" }).click();
  const form = page.getByRole("dialog");
  await form.getByLabel("Destination").fill("Nakuru");
  await form.getByLabel("Trip cost").fill("1500.555");
  await form.getByRole("button", { name: "Save" }).click();
  await form.getByText("Trip cost: enter an amount like 1,500.50").waitFor();
  await shot(page, "form-error");
  await form.getByLabel("Trip cost").fill("1,500.5");
  await form.getByLabel("Destination").click();
  assert.equal(await form.getByLabel("Trip cost").inputValue(), "1,500.50");
  await form.getByRole("button", { name: "Save" }).click();
  await page.getByText("Trip saved").waitFor();
  const [created] = (await engine("xrList", [{ type: "x.fleet.trip" }])).rows;
  assert.equal(created.fields.cost, "1500.50");
  assert.equal(created.state, "draft");

  await page.getByRole("button", { name: "Add trip" }).click();
  await form.getByLabel("Destination").fill("Mombasa");
  await form.getByLabel("Trip cost").fill("250");
  await form.getByRole("button", { name: "Save" }).click();
  await page.getByText("Trip saved").first().waitFor();
  await page.getByRole("cell", { name: "Mombasa" }).waitFor();
  await shot(page, "list-full");

  // Edit sends only what changed; then the trip moves on and can no longer be edited.
  await page.getByRole("cell", { name: "Nakuru" }).click();
  const drawer = page.getByRole("dialog", { name: "Nakuru" });
  await drawer.getByText("KSh 1,500.50").waitFor();
  await drawer.getByRole("button", { name: "Edit" }).click();
  await form.getByLabel("Trip cost").fill("1,750");
  await form.getByRole("button", { name: "Save" }).click();
  await page.getByText("Trip saved").first().waitFor();
  const drawerAgain = page.getByRole("dialog", { name: "Nakuru" });
  await drawerAgain.getByText("KSh 1,750.00").waitFor();
  await shot(page, "drawer");
  await drawerAgain.getByRole("button", { name: "Move to Sent" }).click();
  await page.getByText("Moved to Sent").waitFor();
  await drawerAgain.getByRole("button", { name: "Move to Done" }).first().waitFor();
  assert.equal(await drawerAgain.getByRole("button", { name: "Edit" }).count(), 0, "a sent trip is not edited");
  // The step that needs a note waits for one.
  const cancel = drawerAgain.getByRole("button", { name: "Move to Done" }).last();
  assert.equal(await cancel.isDisabled(), true);
  await page.keyboard.press("Escape");

  // A draft is discarded plainly, with the note left out.
  await page.getByRole("cell", { name: "Mombasa" }).click();
  await page.getByRole("dialog", { name: "Mombasa" }).getByRole("button", { name: "Discard" }).click();
  await page.getByText("Discarded", { exact: true }).first().waitFor();
  await page.keyboard.press("Escape");
  const listed = (await engine("xrList", [{ type: "x.fleet.trip" }])).rows;
  assert.deepEqual(listed.map((row) => [row.fields.destination, row.state]), [["Nakuru", "sent"]]);

  // The report of the trips' costs by stage, this month.
  await go("/reports?view=features", "Reports");
  await page.getByRole("heading", { name: "Trip costs by stage" }).waitFor();
  await page.getByRole("cell", { name: "Sent" }).waitFor();
  await page.getByRole("cell", { name: "KSh 1,750.00" }).first().waitFor();
  await shot(page, "report");
  assert.deepEqual(page.problems, []);
});

test("the add sheet draws the package's stages and tasks, and says how big an update is", async () => {
  const { page, engine, go } = await openBook("Duka la Sasisho", true);
  await engine("extInstall", [JSON.stringify(signPackage(blockPackage(fleetManifest("1.0.0")), key)), null]);
  await go("/settings/extensions", "Your own lists and tasks");
  for (const [version, change, size] of [
    ["1.0.1", "compatible", "From 1.0.0 to 1.0.1. A small change: names, labels and how its lists look. What it keeps and may do stay as they are."],
    ["1.1.0", "reactivation", "From 1.0.0 to 1.1.0. It changes what it may do or keep, so it is switched on again after the update."],
  ]) {
    const file = JSON.stringify(signPackage(blockPackage(fleetManifest(version, change)), key));
    await page.getByLabel("Package file").setInputFiles({ name: "fleet.tblock", mimeType: "application/json", buffer: Buffer.from(file) });
    await sheet(page).getByRole("button", { name: "Update ready for Fleet" }).waitFor({ timeout: 20_000 });
    await sheet(page).locator("[data-slot=change-size]").getByText(size).waitFor();
    const drawing = sheet(page).getByRole("img", { name: "Stages and tasks of Fleet" });
    await drawing.waitFor();
    // Each stage of trips, and the task its sending starts.
    for (const label of ["Draft", "Sent", "Done", "Tell the approvers"]) await drawing.getByText(label, { exact: true }).first().waitFor();
    await shot(page, `update-${change}`);
    await sheet(page).getByRole("button", { name: "Cancel" }).click();
    await sheet(page).waitFor({ state: "detached" });
  }
  assert.deepEqual(page.problems, []);
});

test("a list of 120 records shows 50, then 100, and no more", async () => {
  const { page, engine, go } = await openBook("Duka la Magari Mengi", true);
  await engine("extInstall", [fleetWithVehicles(), null]);
  await engine("extBind", ["x.fleet", { approvers: "Accountant", limit: "5000.00", vat: "standard" }]);
  await engine("extSetEnabled", ["x.fleet", true, "Checked"]);
  for (let n = 0; n < 120; n += 1) {
    await engine("xrCreate", [{ id: `01JVEH${String(n).padStart(20, "0")}`, type: "x.fleet.vehicle", fields: { plate: `KAA ${String(n).padStart(3, "0")}A` } }]);
  }
  // The pages the screen asks for, as the engine sees them.
  const limits = [];
  page.on("request", (request) => {
    const body = request.postData() ?? "";
    if (request.url().endsWith("/ipc/db_request") && body.includes('"xrList"')) limits.push(JSON.parse(body).args[0].limit);
  });
  await go("/x/x.fleet.vehicle", "Vehicles");
  await page.getByRole("cell", { name: "KAA 119A" }).waitFor();
  const more = page.getByRole("button", { name: "Load more" });
  await more.click();
  await waitUntil(async () => (await more.isDisabled()) && limits.includes(100));
  assert.deepEqual(limits, [50, 100]);
  await shot(page, "list-more");
  assert.deepEqual(page.problems, []);
});

test("a list the package lets people export is saved for a period, its records as the list shows them", async () => {
  const { page, engine, go } = await openBook("Duka la Magari ya Kuuza", true);
  const manifest = fleetManifest("1.0.0");
  manifest.records.push(vehicleType());
  manifest.exports = [{ record: "x.fleet.vehicle" }];
  await engine("extInstall", [JSON.stringify(signPackage(blockPackage(manifest), key)), null]);
  await engine("extBind", ["x.fleet", { approvers: "Accountant", limit: "5000.00", vat: "standard" }]);
  await engine("extSetEnabled", ["x.fleet", true, "Checked"]);
  for (const plate of ["KAA 001A", "KBB 002B"]) await engine("xrCreate", [{ id: `01JVEH${plate.replace(/ /g, "").padStart(20, "0")}`, type: "x.fleet.vehicle", fields: { plate } }]);

  await go("/x/x.fleet.vehicle", "Vehicles");
  await page.getByRole("cell", { name: "KBB 002B" }).waitFor();
  await page.getByRole("button", { name: "Export" }).click();
  const dialog = page.getByRole("dialog", { name: /Export vehicles/ });
  await dialog.getByRole("radio", { name: "CSV" }).click();
  await shot(page, "export");
  harness.host.files.nextChoice = { name: "vehicles.csv" };
  await dialog.getByRole("button", { name: "Download" }).click();
  await waitUntil(() => harness.host.files.written.has("vehicles.csv"));
  const csv = Buffer.from(harness.host.files.written.get("vehicles.csv")).toString("utf8");
  assert.match(csv, /Plate/);
  assert.ok(csv.includes("KAA 001A") && csv.includes("KBB 002B"), csv);
  const audit = await engine("auditLog", [{ limit: 5 }]);
  const recorded = (audit.rows ?? audit).find((row) => row.action === "export.file");
  assert.ok(recorded, "the export is recorded in the books");
  assert.deepEqual(page.problems, []);
});

test("a trip sent over the limit runs the fleet's task: its row counts today's run and \"What it did\" lists it", async () => {
  const { page, engine, go } = await openBook("Duka la Safari", true);
  await engine("extInstall", [fleetWithVehicles(), null]);
  await engine("extBind", ["x.fleet", { approvers: "Accountant", limit: "5000.00", vat: "standard" }]);
  await engine("extSetEnabled", ["x.fleet", true, "Checked"]);
  await go("/settings/extensions", "Your own lists and tasks");
  await page.getByRole("tab", { name: "What it did" }).click();
  await page.getByText("No automatic task has run yet").waitFor();
  await shot(page, "runs-empty");

  const id = "01JTRIP0000000000000000001";
  await engine("xrCreate", [{ id, type: "x.fleet.trip", fields: { destination: "Eldoret", cost: "6000.00" } }]);
  await engine("xrTransition", [{ id, action: "send" }]);
  const runs = await engine("wfRuns");
  assert.deepEqual(runs.map((run) => [run.extId, run.workflowId, run.recordId]), [["x.fleet", "tell", id]]);

  await go("/settings/extensions", "Your own lists and tasks");
  await page.getByText("Shows under Stock · Ran once today").waitFor();
  await page.getByRole("tab", { name: "What it did" }).click();
  const listed = page.locator('[data-slot="wf-runs"] li');
  await listed.getByText("Tell the approvers · Fleet").waitFor();
  await listed.getByText("Trip Eldoret", { exact: false }).waitFor();
  await shot(page, "runs-full");
  assert.deepEqual(page.problems, []);
});

test("switching on from its row as the only one who can give the OK asks for a note and sends it", async () => {
  const { page, engine, go } = await openBook("Duka la Idhini ya Magari", true);
  await engine("saveApprovalPolicy", [{ docKind: "extension_activation", minAmount: 0, steps: [{ kind: "role", id: "Owner" }] }]);
  await engine("extInstall", [fleetWithVehicles(), null]);
  await engine("extBind", ["x.fleet", { approvers: "Accountant", limit: "5000.00", vat: "standard" }]);
  await go("/settings/extensions", "Your own lists and tasks");
  await page.getByRole("switch", { name: "Switch on Fleet" }).click();
  const ask = page.getByRole("dialog");
  await ask.getByText("You're the only one who can give the OK. Add a note.").waitFor();
  await ask.getByLabel("Note for the record").fill("Checked with the fleet manager");
  await shot(page, "note-required");
  await ask.getByRole("button", { name: "Switch on" }).click();
  await page.getByText("Fleet switched on").waitFor();
  assert.equal((await engine("extList"))[0].enabled, true);
  // Its lists join the sidebar under Stock, in the block's order, and lead to their records.
  const sidebar = page.getByRole("navigation", { name: "Main" });
  await sidebar.getByRole("link", { name: "Vehicles" }).waitFor();
  const labels = (await sidebar.getByRole("link").allTextContents()).map((text) => text.trim());
  assert.deepEqual(labels.slice(labels.indexOf("Stock"), labels.indexOf("Stock") + 3), ["Stock", "Trips", "Vehicles"]);
  assert.equal(await sidebar.getByRole("link", { name: "Trips" }).getAttribute("href"), "/x/x.fleet.trip");
  await shot(page, "sidebar");
  await sidebar.getByRole("link", { name: "Vehicles" }).click();
  await page.getByRole("heading", { level: 1, name: "Vehicles" }).waitFor();
  await go("/settings/extensions", "Your own lists and tasks");
  // Pausing takes its lists out of the sidebar.
  // The switch of a list that is on reads "Pause"; pausing needs no note.
  const pause = page.getByRole("switch", { name: "Pause Fleet" });
  assert.equal((await page.locator('[data-slot="extension"] label').innerText()).trim(), "Pause");
  await shot(page, "row-on");
  await pause.click();
  await page.getByText("Fleet paused").waitFor();
  await page.getByRole("switch", { name: "Switch on Fleet" }).waitFor();
  assert.equal((await engine("extList"))[0].enabled, false);
  await sidebar.getByRole("link", { name: "Trips" }).waitFor({ state: "detached" });
  assert.equal(await sidebar.getByRole("link", { name: "Vehicles" }).count(), 0);
  // Removing asks why; its lists stay readable under Removed.
  await page.getByRole("button", { name: "Remove" }).click();
  const remove = page.getByRole("dialog");
  await remove.getByText("Its entries stay readable under Removed.").waitFor();
  await remove.getByLabel("Why are you removing it?").fill("We sold the lorries");
  await remove.getByRole("button", { name: "Remove" }).click();
  await page.getByText("Fleet removed").waitFor();
  await page.getByText("Nothing switched on yet").waitFor();
  await page.getByRole("tab", { name: "Removed" }).click();
  await page.getByRole("link", { name: "See trips" }).click();
  await page.getByRole("heading", { level: 1, name: "Trips" }).waitFor();
  await page.getByText("Fleet was removed. Entries stay readable.").waitFor();
  assert.equal(await page.getByRole("button", { name: "Add trip" }).count(), 0, "a removed list takes no new entries");
  await shot(page, "list-removed");
  assert.deepEqual(page.problems, []);
});
