// How a stored file's bytes may be shown. Files arrive from other devices and
// other people with a type they declare, and a declared type can lie: an
// "image/png" that is really SVG or HTML would run script in the page's origin
// once opened under a type the browser renders. So the declared type is never
// read here. Only bytes that begin as a PNG, JPEG, GIF or WebP picture are shown,
// and then as a blob of that sniffed type; everything else, whatever it claims
// to be, is only ever downloaded as plain bytes.

export type ImageType = "image/png" | "image/jpeg" | "image/gif" | "image/webp";

/** What a file's bytes allow: shown as a picture of its sniffed type, or saved. */
export type AttachmentView = { opens: "image"; type: ImageType } | { opens: "download"; type: typeof DOWNLOAD_TYPE };

export const DOWNLOAD_TYPE = "application/octet-stream";

const startsWith = (bytes: Uint8Array, at: number, expected: readonly number[]) =>
  bytes.length >= at + expected.length && expected.every((byte, index) => bytes[at + index] === byte);
const ascii = (text: string) => Array.from(text, (char) => char.charCodeAt(0));

const PNG = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
const JPEG = [0xff, 0xd8, 0xff];
const GIF87 = ascii("GIF87a");
const GIF89 = ascii("GIF89a");
const RIFF = ascii("RIFF");
const WEBP = ascii("WEBP");

/** The picture type the bytes themselves begin as, or null when they are no picture shown here. */
export function sniffImageType(bytes: Uint8Array): ImageType | null {
  if (startsWith(bytes, 0, PNG)) return "image/png";
  if (startsWith(bytes, 0, JPEG)) return "image/jpeg";
  if (startsWith(bytes, 0, GIF87) || startsWith(bytes, 0, GIF89)) return "image/gif";
  if (startsWith(bytes, 0, RIFF) && startsWith(bytes, 8, WEBP)) return "image/webp";
  return null;
}

export function attachmentView(bytes: Uint8Array): AttachmentView {
  const type = sniffImageType(bytes);
  return type ? { opens: "image", type } : { opens: "download", type: DOWNLOAD_TYPE };
}

/** The bytes as a blob the page may use: a picture under its sniffed type, anything else as plain bytes to save. */
export function attachmentBlob(bytes: Uint8Array): { view: AttachmentView; blob: Blob } {
  const view = attachmentView(bytes);
  return { view, blob: new Blob([bytes as BlobPart], { type: view.type }) };
}

/** The bytes of a stored file as the engine hands them back (a byte array, or numbers from JSON). */
export function attachmentBytes(bytes: Uint8Array | readonly number[] | null | undefined): Uint8Array {
  if (!bytes) return new Uint8Array();
  return bytes instanceof Uint8Array ? bytes : Uint8Array.from(bytes);
}
