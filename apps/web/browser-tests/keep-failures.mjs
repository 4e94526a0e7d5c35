// Every browser test file loads this: after a test that failed, each harness
// still open keeps its pages' screenshots and text and its engines' and eTIMS
// agent's transcripts under build/browser-failures/<file>/<test>/, so that a
// failure that came by chance can be read afterwards and its cause mended.
import { afterEach } from "node:test";
import { evidenceFolder } from "../../../tools/web-harness/evidence.mjs";
import { openHarnesses } from "../../../tools/web-harness/index.mjs";

afterEach(async (t) => {
  if (t.passed) return;
  const harnesses = openHarnesses();
  const folder = evidenceFolder(process.argv[1] ?? "browser-test", t.name);
  for (const [index, harness] of harnesses.entries()) {
    const where = harnesses.length > 1 ? `${folder}/harness-${index + 1}` : folder;
    await harness.keepEvidence(where);
    console.error(`# kept what the failed test left in ${where}`);
  }
});
