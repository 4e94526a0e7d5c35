// A chosen file's bytes as text: UTF-8, else the Western code page older bank exports use.
export function decodeText(bytes: Uint8Array): string {
  try {
    return new TextDecoder("utf-8", { fatal: true }).decode(bytes);
  } catch {
    // Older bank exports are in the Western code page.
    return new TextDecoder("windows-1252").decode(bytes);
  }
}
