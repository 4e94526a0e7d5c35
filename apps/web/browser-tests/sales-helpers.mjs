// What the sales screens' browser tests share: picking a date in the kit's date
// picker, a file the page saves through the desktop's dialog, a PDF read as text and
// a clean screen without the toasts of the steps before.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { waitUntil } from "./helpers.mjs";

const MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November", "December"];

/** Picks `iso` in the date picker labelled `label` inside `scope`. */
export async function pickDate(page, scope, label, iso) {
  await scope.getByRole("button", { name: label, exact: true }).click();
  const [year, month, day] = iso.split("-").map(Number);
  const popover = page.locator("[role=dialog]").filter({ has: page.getByRole("grid") }).last();
  await popover.getByRole("combobox", { name: "Year" }).selectOption(String(year));
  await popover.getByRole("combobox", { name: "Month" }).selectOption({ label: MONTHS[month - 1] });
  await popover.getByRole("button", { name: `${day} ${MONTHS[month - 1]} ${year}`, exact: true }).click();
}

export async function dismissToasts(page) {
  const close = page.getByRole("region", { name: "Notifications" }).getByRole("button", { name: "Close" });
  while ((await close.count()) > 0) await close.first().click();
}

export async function savedFile(harness, button, name) {
  harness.host.files.nextChoice = { name };
  await button.click();
  await waitUntil(() => harness.host.files.written.has(name), 20_000);
  return Buffer.from(harness.host.files.written.get(name));
}

export function pdfText(bytes) {
  const folder = mkdtempSync(path.join(tmpdir(), "sales-pdf-"));
  const file = path.join(folder, "doc.pdf");
  writeFileSync(file, bytes);
  try {
    return execFileSync("pdftotext", ["-layout", file, "-"], { encoding: "utf8" });
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

