// One fake web service for a test file: started as the file loads, reset before
// each test so no test sees another's users or books, and closed after the last.
import { after, beforeEach } from "node:test";
import { startWebService } from "./index.mjs";

/** Starts the file's fake; call it once at the top of a test file with `await`. */
export async function sharedFake() {
  const fake = await startWebService();
  after(() => fake.close());
  beforeEach(() => fake.reset());
  return fake;
}
