// What the sales screens' browser tests share: picking a date in the kit's date
// picker, a file the page saves through the desktop's dialog, a PDF read as text or
// for the QR codes printed on it, and a clean screen without the toasts of the steps
// before.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, rmSync, writeFileSync } from "node:fs";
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
  // Picking closes the calendar; its month buttons would otherwise share names with the page's.
  await popover.waitFor({ state: "hidden" });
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


/**
 * The PDF's pictures (from `pdfimages -list`) and what the QR codes on its pages
 * read as, the pages drawn at 200 dpi as a phone would see them printed.
 */
export function pdfQrCodes(bytes) {
  const folder = mkdtempSync(path.join(tmpdir(), "sales-pdf-"));
  const file = path.join(folder, "doc.pdf");
  writeFileSync(file, bytes);
  try {
    const list = execFileSync("pdfimages", ["-list", file], { encoding: "utf8" }).split("\n").slice(2).filter(Boolean);
    const images = list.map((row) => {
      const [page, , type, width, height, color, , bpc] = row.trim().split(/\s+/);
      return { page: Number(page), type, width: Number(width), height: Number(height), color, bpc: Number(bpc) };
    });
    execFileSync("pdftoppm", ["-r", "200", "-png", file, path.join(folder, "page")]);
    const pages = readdirSync(folder).filter((name) => name.startsWith("page")).map((name) => path.join(folder, name));
    let read = "";
    try {
      read = execFileSync("zbarimg", ["-q", "--raw", "-Sdisable", "-Sqrcode.enable", ...pages], { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] });
    } catch (error) {
      // zbarimg ends with 4 when it found no code at all.
      if (error.status !== 4) throw error;
    }
    return { images, codes: read.split("\n").filter(Boolean) };
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}
