// What a failed browser test leaves behind, so that a failure that came by chance
// can be read afterwards: each open page's screenshot, its text and its console,
// and the transcripts of the engines and eTIMS agents behind it, in one folder
// per test under build/browser-failures/.
import { mkdir, rm, writeFile } from "node:fs/promises";
import path from "node:path";
import { REPO_ROOT } from "./paths.mjs";

export const EVIDENCE_ROOT = path.join(REPO_ROOT, "build", "browser-failures");

const slug = (text) =>
  text
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-|-$/g, "")
    .slice(0, 80);

/** The folder of a failed test `testName` of the test file `file`. */
export function evidenceFolder(file, testName) {
  return path.join(EVIDENCE_ROOT, slug(path.basename(file).replace(/\.test\.mjs$/, "")), slug(testName) || "file");
}

// A page that has gone (closed, crashed) still leaves what could be read of it.
async function tried(work) {
  try {
    return await work();
  } catch (error) {
    return `(could not be read: ${error.message})`;
  }
}

/**
 * Writes into `folder` (emptied first): `page-N.png` and `page-N.txt` (its
 * address, its text, then its console) for each of `pages`, and a `.log` for
 * each of `logs` ([name, text]).
 */
export async function keepEvidence(folder, { pages, logs }) {
  await rm(folder, { recursive: true, force: true });
  await mkdir(folder, { recursive: true });
  for (const [index, page] of pages.entries()) {
    const name = `page-${index + 1}`;
    await tried(() => page.screenshot({ path: path.join(folder, `${name}.png`), fullPage: true, timeout: 5_000 }));
    const text = await tried(() => page.locator("body").innerText({ timeout: 5_000 }));
    const console = (page.consoleLog ?? []).join("\n");
    await writeFile(path.join(folder, `${name}.txt`), `${page.url()}\n\n${text}\n\n--- console ---\n${console}\n`);
  }
  for (const [name, text] of logs) await writeFile(path.join(folder, `${slug(name)}.log`), text);
}
