// Receipt photos made small enough to keep in the book: a PDF as it is when small, an
// image turned upright, scaled down and saved as JPEG, shrinking the quality until the
// file is a sensible size. Shared by the record form, the money screen and purchases.

export const RECEIPT_MAX_SIDE_PX = 1_600;
export const RECEIPT_MAX_BYTES = 1_500_000;
// Past this a photo is encoded again at the next lower quality.
export const RECEIPT_TARGET_BYTES = 250_000;
export const JPEG_QUALITIES = [0.72, 0.6, 0.5, 0.4] as const;

export const RECEIPT_MESSAGES = {
  pdfTooLarge: "This PDF is larger than 1.5 MB. Take a photo of the receipt instead.",
  notAReceipt: "Choose a photo of the receipt (or a PDF).",
  unreadable: "Could not read this photo. Try taking it again.",
  tooLarge: "This photo is too large even after shrinking it. Try again closer to the receipt.",
  encodeFailed: "Could not read this photo",
} as const;

export interface PreparedReceipt {
  mime: string;
  bytes: Uint8Array;
  /** A picture to show while the form is open (a PDF shows a file icon instead). */
  previewUrl: string | null;
}

export class ReceiptError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "ReceiptError";
  }
}

/** The size a photo is stored at: its longer side at most the limit, never enlarged. */
export function scaledSize(width: number, height: number, maxSide = RECEIPT_MAX_SIDE_PX): { width: number; height: number } {
  const longer = Math.max(width, height);
  if (longer <= maxSide) return { width, height };
  const scale = maxSide / longer;
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}

/** Encodes at each quality in turn until the result is small enough; the last one stands. */
export async function encodeShrinking(encode: (quality: number) => Promise<Blob | null>): Promise<Blob> {
  let result: Blob | null = null;
  for (const quality of JPEG_QUALITIES) {
    result = await encode(quality);
    if (!result) throw new ReceiptError(RECEIPT_MESSAGES.encodeFailed);
    if (result.size <= RECEIPT_TARGET_BYTES) break;
  }
  if (!result) throw new ReceiptError(RECEIPT_MESSAGES.encodeFailed);
  if (result.size > RECEIPT_MAX_BYTES) throw new ReceiptError(RECEIPT_MESSAGES.tooLarge);
  return result;
}

const isPdf = (file: Blob) => file.type === "application/pdf";
const isImage = (file: Blob) => file.type.startsWith("image/");

async function bytesOf(blob: Blob): Promise<Uint8Array> {
  return new Uint8Array(await blob.arrayBuffer());
}

function drawScaled(bitmap: ImageBitmap): HTMLCanvasElement {
  const size = scaledSize(bitmap.width, bitmap.height);
  const canvas = document.createElement("canvas");
  canvas.width = size.width;
  canvas.height = size.height;
  const context = canvas.getContext("2d");
  if (!context) throw new ReceiptError(RECEIPT_MESSAGES.encodeFailed);
  context.drawImage(bitmap, 0, 0, size.width, size.height);
  return canvas;
}

/** The receipt as it is stored, or a ReceiptError with the sentence to show. */
export async function prepareReceipt(file: Blob): Promise<PreparedReceipt> {
  if (isPdf(file)) {
    if (file.size > RECEIPT_MAX_BYTES) throw new ReceiptError(RECEIPT_MESSAGES.pdfTooLarge);
    return { mime: "application/pdf", bytes: await bytesOf(file), previewUrl: null };
  }
  if (!isImage(file)) throw new ReceiptError(RECEIPT_MESSAGES.notAReceipt);
  let bitmap: ImageBitmap;
  try {
    bitmap = await createImageBitmap(file, { imageOrientation: "from-image" });
  } catch {
    throw new ReceiptError(RECEIPT_MESSAGES.unreadable);
  }
  const canvas = drawScaled(bitmap);
  bitmap.close();
  const jpeg = await encodeShrinking((quality) => new Promise((resolve) => canvas.toBlob(resolve, "image/jpeg", quality)));
  return { mime: "image/jpeg", bytes: await bytesOf(jpeg), previewUrl: URL.createObjectURL(jpeg) };
}

/** Whether a stored file may be shown inside the page, as the engine's reading of its bytes says. */
export function showsInline(attachment: { disposition?: string | null } | null | undefined): boolean {
  return attachment?.disposition === "inline";
}
