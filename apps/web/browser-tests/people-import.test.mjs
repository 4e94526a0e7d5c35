// The people import in Chromium through the real engine: 5,000 people from a workbook
// that a real spreadsheet program (LibreOffice) saved as CSV (its quoting, an address
// with a comma and a line break, amounts like 25000.50 and 25,001.50, ISO dates), four
// rows refused by their spreadsheet row and nothing of them saved, the rest saved; then
// the corrected file again, its rows matched by staff number: everyone updated, nobody
// twice. Needs soffice (libreoffice-calc-nogui).
// Screenshots go to build/web-screenshots/people-import-*.png.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, test } from "node:test";
import { harnessForFile, pageOnSetUpBook, screenshots } from "./helpers.mjs";

const shot = screenshots("people-import");
const work = mkdtempSync(path.join(tmpdir(), "tavoro-people-import-"));
after(() => rmSync(work, { recursive: true, force: true }));

const PEOPLE = 5_000;
const COLUMNS = ["id", "name", "staffNumber", "jobTitle", "startDate", "basicPay", "phone", "address", "paymentMethod", "note"];
const FIRST = ["Wanjiru", "Otieno", "Achieng", "Kamau", "Chebet", "Mwangi", "Njeri"];
const LAST = ["Kamau", "Odhiambo", "Mutua", "Wafula", "Kiprop"];
const JOBS = ["Cashier", "Storekeeper", "Driver", 'Shop "lead"'];

// The four rows the engine refuses, by their person's number; a person's spreadsheet row is one more.
const BAD = {
  1_000: { basicPay: { text: "30k" } },
  2_000: { id: { text: "no-such-person" } },
  3_000: { paymentMethod: { text: '{"kind":"cash"' } },
  4_000: { basicPay: { pay: -100 } },
};

const staffNumber = (n) => `S-${String(n).padStart(5, "0")}`;
const nameOf = (n) => `${FIRST[n % FIRST.length]} ${LAST[n % LAST.length]} ${n}`;
const startOf = (n) => new Date(Date.UTC(2024, 0, 1 + (n % 300))).toISOString().slice(0, 10);

/** Person n's cells, each a text, a list of lines, an amount or a date. */
function cellsOf(n, { corrected, phone }) {
  const cells = {
    id: { text: "" },
    name: { text: nameOf(n) },
    staffNumber: { text: staffNumber(n) },
    jobTitle: { text: JOBS[n % JOBS.length] },
    startDate: { date: startOf(n) },
    // Every fourth pay is written with thousands, as "25,004.50".
    basicPay: { pay: 25_000.5 + n, grouped: n % 4 === 0 },
    phone: { text: phone?.(n) ?? `07${String(10_000_000 + n).slice(-8)}` },
    address: n % 10 === 0 ? { lines: [`Box ${n}, Nakuru`, "Kenya"] } : { text: "Nairobi" },
    paymentMethod: { text: n % 5 === 0 ? '{"kind":"cash"}' : "" },
    note: { text: n % 7 === 0 ? "From the old staff list" : "" },
  };
  return corrected ? cells : { ...cells, ...BAD[n] };
}

const escapeXml = (text) => text.replaceAll("&", "&amp;").replaceAll("<", "&lt;").replaceAll(">", "&gt;").replaceAll('"', "&quot;");
const paragraphs = (lines) => lines.map((line) => `<text:p>${escapeXml(line)}</text:p>`).join("");

function cellXml(cell) {
  if (cell.pay !== undefined) return `<table:table-cell table:style-name="${cell.grouped ? "grouped" : "pay"}" office:value-type="float" office:value="${cell.pay}"><text:p>${cell.pay}</text:p></table:table-cell>`;
  if (cell.date) return `<table:table-cell table:style-name="day" office:value-type="date" office:date-value="${cell.date}"><text:p>${cell.date}</text:p></table:table-cell>`;
  const lines = cell.lines ?? [cell.text];
  if (lines.join("") === "") return "<table:table-cell/>";
  return `<table:table-cell office:value-type="string">${paragraphs(lines)}</table:table-cell>`;
}

/** A flat OpenDocument workbook of the people, its pay and date cells formatted as a bookkeeper would. */
function workbook(options) {
  const header = `<table:table-row>${COLUMNS.map((column) => cellXml({ text: column })).join("")}</table:table-row>`;
  const rows = Array.from({ length: PEOPLE }, (_, at) => {
    const cells = cellsOf(at + 1, options);
    return `<table:table-row>${COLUMNS.map((column) => cellXml(cells[column])).join("")}</table:table-row>`;
  });
  return `<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:automatic-styles>
<number:number-style style:name="N2"><number:number number:decimal-places="2" number:min-decimal-places="2" number:min-integer-digits="1"/></number:number-style>
<number:number-style style:name="N3"><number:number number:decimal-places="2" number:min-decimal-places="2" number:min-integer-digits="1" number:grouping="true"/></number:number-style>
<number:date-style style:name="D1"><number:year number:style="long"/><number:text>-</number:text><number:month number:style="long"/><number:text>-</number:text><number:day number:style="long"/></number:date-style>
<style:style style:name="pay" style:family="table-cell" style:data-style-name="N2"/>
<style:style style:name="grouped" style:family="table-cell" style:data-style-name="N3"/>
<style:style style:name="day" style:family="table-cell" style:data-style-name="D1"/>
</office:automatic-styles>
<office:body><office:spreadsheet><table:table table:name="People">
${header}
${rows.join("\n")}
</table:table></office:spreadsheet></office:body></office:document>
`;
}

/** The workbook as LibreOffice Calc saves it as CSV (comma, double quotes, UTF-8). */
function savedAsCsv(name, options) {
  const source = path.join(work, `${name}.fods`);
  writeFileSync(source, workbook(options));
  try {
    execFileSync(
      "soffice",
      [`-env:UserInstallation=file://${path.join(work, "profile")}`, "--headless", "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1", "--outdir", work, source],
      { stdio: "pipe", timeout: 120_000 },
    );
  } catch (error) {
    throw new Error(`soffice could not save the workbook as CSV (install libreoffice-calc-nogui, scripts/install-deps.sh): ${error.message}`, { cause: error });
  }
  return readFileSync(path.join(work, `${name}.csv`));
}

async function importFile(page, name, buffer) {
  await page.getByRole("button", { name: "Import", exact: true }).click();
  const dialog = page.getByRole("dialog", { name: "Import people" });
  const chooser = page.waitForEvent("filechooser");
  await dialog.getByRole("button", { name: "Choose a CSV file" }).click();
  await (await chooser).setFiles({ name, mimeType: "text/csv", buffer });
  await dialog.getByText("5,000 rows to import").waitFor();
  return dialog;
}

const bySpreadsheetRow = (n) => n + 1;

test("5,000 people from a LibreOffice CSV: refused rows told by their row and nothing of them saved; the corrected file updates everyone", async () => {
  const first = savedAsCsv("staff", {});
  const text = first.toString("utf8");
  // What LibreOffice wrote: text cells quoted, numbers and dates bare as shown.
  assert.match(text, /^"id","name","staffNumber","jobTitle","startDate","basicPay","phone","address","paymentMethod","note"\n/);
  assert.ok(text.includes('\n,"Otieno Odhiambo 1","S-00001","Storekeeper",2024-01-02,25001.50,"0710000001","Nairobi",,\n'), "a plain row");
  assert.ok(text.includes(',"Box 10, Nakuru\nKenya","{""kind"":""cash""}",'), "an address with a comma and a line break, a JSON cell");
  assert.ok(text.includes(',"25,004.50",'), "an amount with thousands is quoted");
  assert.ok(text.includes(',"Shop ""lead""",'), "a quote in a cell is doubled");

  const harness = await harnessForFile();
  const { page, call } = await pageOnSetUpBook(harness, "/people", { viewport: { width: 1280, height: 900 } });
  await page.getByRole("heading", { level: 1, name: "People" }).waitFor({ timeout: 20_000 });

  const dialog = await importFile(page, "staff.csv", first);
  await shot(page, "chosen");
  await dialog.getByRole("button", { name: "Import", exact: true }).click();

  // The refused rows stay on screen by their spreadsheet row, the others saved.
  const report = page.getByRole("dialog", { name: "Import finished" });
  await report.getByText("4,996 people imported, 4 rows not").waitFor({ timeout: 50_000 });
  assert.deepEqual(await report.locator("[data-slot=import-refused-rows]").getByRole("listitem").allTextContents(), [
    `Row ${bySpreadsheetRow(1_000)}: Enter amounts in shillings, like 25000 or 25000.50`,
    `Row ${bySpreadsheetRow(2_000)}: Employee not found`,
    `Row ${bySpreadsheetRow(3_000)}: Check JSON, booleans and numbers`,
    `Row ${bySpreadsheetRow(4_000)}: Enter a non-negative amount`,
  ]);
  await shot(page, "refused");
  await report.getByRole("button", { name: "Done" }).click();
  await report.waitFor({ state: "detached" });
  // The directory opens on its first page; the engine is asked for the whole list below.
  await page.getByText("First 50 people", { exact: true }).waitFor({ timeout: 20_000 });
  await shot(page, "directory");

  const people = await call("employeeDirectory", [{ status: "all" }]);
  assert.equal(people.length, 4_996);
  const names = new Set(people.map((person) => person.name));
  for (const n of Object.keys(BAD)) assert.equal(names.has(nameOf(Number(n))), false, `row ${bySpreadsheetRow(Number(n))} saved no one`);
  // One save, one audit event: a refused row left none.
  const saves = await savedEvents(call);
  assert.equal(saves.length, 4_996);
  const byStaff = new Map(people.map((person) => [person.staffNumber, person]));
  const tenth = await call("employeeProfile", [byStaff.get(staffNumber(10)).id]);
  assert.equal(tenth.fields.address.value, "Box 10, Nakuru\nKenya");
  assert.equal(tenth.fields.basicPay.value, 2_501_050);
  assert.equal(tenth.directory.startDate, startOf(10));
  assert.equal((await call("employeeProfile", [byStaff.get(staffNumber(4)).id])).fields.basicPay.value, 2_500_450, "25,004.50 is read with its thousands");

  // The corrected file, everyone with a new phone: each row is laid over the person of its staff number.
  const newPhone = (n) => `07${String(20_000_000 + n).slice(-8)}`;
  const corrected = savedAsCsv("staff-corrected", { corrected: true, phone: newPhone });
  await importFile(page, "staff-corrected.csv", corrected);
  await page.getByRole("dialog", { name: "Import people" }).getByRole("button", { name: "Import", exact: true }).click();
  await page.getByText("5,000 people imported").first().waitFor({ timeout: 50_000 });
  await page.getByText("First 50 people", { exact: true }).waitFor({ timeout: 20_000 });
  await shot(page, "updated");

  const updated = await call("employeeDirectory", [{ status: "all" }]);
  assert.equal(updated.length, PEOPLE, "nobody is there twice");
  assert.equal(new Set(updated.map((person) => person.staffNumber)).size, PEOPLE);
  for (const person of updated) {
    if (byStaff.has(person.staffNumber)) assert.equal(person.id, byStaff.get(person.staffNumber).id, `${person.staffNumber} kept its record`);
  }
  const updatedByStaff = new Map(updated.map((person) => [person.staffNumber, person]));
  for (const n of [1, 10, ...Object.keys(BAD).map(Number)]) {
    const profile = await call("employeeProfile", [updatedByStaff.get(staffNumber(n)).id]);
    assert.equal(profile.fields.phone.value, newPhone(n), `${staffNumber(n)} has the new phone`);
    assert.equal(profile.directory.name, nameOf(n));
  }
  assert.equal((await savedEvents(call)).length, 4_996 + PEOPLE);
  await page.close();
});

/** The audit log's employee saves, read page by page. */
async function savedEvents(call) {
  const saves = [];
  for (let cursor; ; ) {
    const page = await call("auditLog", [{ limit: 500, ...(cursor ? { cursor } : {}) }]);
    saves.push(...page.rows.filter((row) => row.action === "hr.employee.saved"));
    if (!page.nextCursor) return saves;
    cursor = page.nextCursor;
  }
}
