// Moving the open device book into new cloud books: pack it, make empty cloud
// books under the provision key, upload, then note the move on this device.
// The key stays while the name and country do, so a retry after a lost answer
// finds the same books instead of making a second set.
import { DbError } from "@/base/db-error";
import { CloudCleanupError } from "@/engine/hosts/cloud-book";
import { errorMessage, originalCode } from "@/notify/errors";

export const MOVE_STEPS = ["Packing your books", "Creating empty cloud books", "Uploading", "Opening the cloud books"] as const;
export const MOVE_LIMIT_BYTES = 52_428_800;

export const TOO_LARGE_TEXT = "These books are larger than 50 MB. Remove large attachments, then try again.";
export const CONFLICT_TEXT = "Those cloud books already hold a company. Start again to move into new, empty books.";

/** The bar's value while step `index` runs, or when all are done. */
export function moveProgress(index: number, done: boolean): number {
  return done ? 100 : Math.round((index / MOVE_STEPS.length) * 100) + 5;
}

export interface MoveDeps {
  exportBook(): Promise<Uint8Array>;
  provisionKey(): string;
  createBook(key: string): Promise<{ bookId: string; serverUrl: string }>;
  /** Uploads into the new books; a failed upload removes them. */
  upload(bookId: string, bytes: Uint8Array): Promise<void>;
  /** Registers the cloud business, marks the device book moved; answers the new business's id. */
  finish(books: { bookId: string; serverUrl: string }): string;
}

export async function moveBook(deps: MoveDeps, onStep: (index: number) => void): Promise<string> {
  onStep(0);
  const bytes = await deps.exportBook();
  if (bytes.length > MOVE_LIMIT_BYTES) throw new DbError(TOO_LARGE_TEXT, "TOO_LARGE");
  onStep(1);
  const books = await deps.createBook(deps.provisionKey());
  onStep(2);
  await deps.upload(books.bookId, bytes);
  onStep(3);
  return deps.finish(books);
}

export interface MoveFailure {
  text: string;
  /** The books already hold a company: only a new key helps. */
  startAgain: boolean;
}

export function moveFailure(error: unknown): MoveFailure {
  // When the clean-up after a refused upload fails too, the refusal still says what helps.
  const code = originalCode(error instanceof CloudCleanupError ? error.errors[0] : error);
  if (code === "TOO_LARGE") return { text: TOO_LARGE_TEXT, startAgain: false };
  if (code === "CONFLICT") return { text: CONFLICT_TEXT, startAgain: true };
  return { text: errorMessage(error), startAgain: false };
}
