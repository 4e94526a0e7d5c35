// The bill's file goes to the assistant service, which reads it twice; both readings
// come back for the engine to reconcile. The file itself never reaches the book. A
// receipt's photo goes to its receipt reader, for the record form to fill itself in.
import { activeBusiness } from "@/device/businesses";
import { HttpTransport, MAX_UPLOAD_BYTES, UPLOAD_TOO_LARGE } from "@/online/assistant-transport";
import { record } from "@/base/json-answer";
import { base64FromBytes } from "@/engine/hosts/bytes";
import type { ReceiptReading } from "@/books/record/receipt-reading";
import { fileProblem, READINGS_MISSING, twoReadings } from "./capture-rules";

export class BillFileProblem extends Error {}

let transport: HttpTransport | null = null;

function assistantTransport(): HttpTransport {
  const business = activeBusiness();
  transport ??= new HttpTransport({
    bookId: business.mode === "cloud" && business.bookId ? business.bookId : business.id,
    bookKind: business.mode === "cloud" ? "cloud" : "device",
  });
  return transport;
}

/** Refused before any request when the file is not a bill we can send. */
export function checkBillFile(file: File): void {
  const problem = fileProblem(file, MAX_UPLOAD_BYTES, UPLOAD_TOO_LARGE);
  if (problem) throw new BillFileProblem(problem);
}

/** The two readings of the bill in `file`, as the engine's capture takes them. */
export async function readBillFile(file: File): Promise<object[]> {
  checkBillFile(file);
  const service = assistantTransport();
  const fileId = record(await service.upload(file, file.name)).fileId;
  if (typeof fileId !== "string") throw new Error(READINGS_MISSING);
  const readings = twoReadings(await service.billReadings(fileId));
  if (readings === null) throw new Error(READINGS_MISSING);
  return readings;
}

/** The receipt reader's fields of one photo, for the record form's "Fill in from photo". */
export async function readReceiptPhoto(image: Blob): Promise<ReceiptReading> {
  const bytes = new Uint8Array(await image.arrayBuffer());
  return ((await assistantTransport().captureReceipt(base64FromBytes(bytes), image.type)) ?? {}) as ReceiptReading;
}
