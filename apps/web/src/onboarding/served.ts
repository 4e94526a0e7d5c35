// Whether the engine serves a method yet: a method it does not know answers
// INVALID_INPUT "Unknown database request". Only reads are asked, so asking
// never changes the book.
import { isDbError } from "@/base/db-error";

export const UNKNOWN_REQUEST = "Unknown database request";

export async function readIsServed(read: () => Promise<unknown>): Promise<boolean> {
  try {
    await read();
    return true;
  } catch (error) {
    return !(isDbError(error) && error.code === "INVALID_INPUT" && error.message === UNKNOWN_REQUEST);
  }
}
