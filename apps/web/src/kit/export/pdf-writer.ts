// A small PDF writer for the interface's documents (report tables, the accountant pack,
// certificates): A4 pages, the three standard fonts, text, rules, black-and-white
// pictures (a receipt's QR code), measuring and wrapping.
import { COURIER_WIDTH, HELVETICA_BOLD_WIDTHS, HELVETICA_WIDTHS } from "./pdf-fonts";

export const A4 = { width: 595.28, height: 841.89 } as const;

export type PdfFont = "F1" | "F2" | "F3";
export type PdfColor = "dark" | "grey" | "light";

const GREY_LEVEL: Record<PdfColor, number> = { dark: 0.12, grey: 0.45, light: 0.75 };

// Unicode characters that keep their place in the Western code page.
const CODE_PAGE: Record<string, number> = {
  "€": 0x80,
  "…": 0x85,
  "\u2018": 0x91,
  "\u2019": 0x92,
  "\u201C": 0x93,
  "\u201D": 0x94,
  "•": 0x95,
  "–": 0x96,
  "—": 0x97,
};

const REPLACEMENTS: [RegExp, string][] = [
  [/\u2212/g, "-"],
  [/[\u00A0\u202F]/g, " "],
  [/[\u200B\uFEFF]/g, ""],
  [/→/g, "->"],
  [/[\t\r\n]/g, " "],
];

/** Text reduced to the fonts' code page, one character per byte (as char codes 0-255). */
export function toCodePage(text: string): string {
  let reduced = text.normalize("NFC");
  for (const [pattern, replacement] of REPLACEMENTS) reduced = reduced.replace(pattern, replacement);
  let out = "";
  for (const char of reduced) {
    const code = char.codePointAt(0)!;
    if (CODE_PAGE[char] !== undefined) out += String.fromCharCode(CODE_PAGE[char]);
    else if ((code >= 0x20 && code <= 0x7e) || (code >= 0xa0 && code <= 0xff)) out += char;
    else out += "?";
  }
  return out;
}

function escapeString(codePageText: string): string {
  return codePageText.replace(/[\\()]/g, (c) => `\\${c}`);
}

/** Numbers with at most two decimals. */
export function num(value: number): string {
  return String(Number(value.toFixed(2)));
}

export function measure(text: string, font: PdfFont, size: number): number {
  const encoded = toCodePage(text);
  if (font === "F3") return (encoded.length * COURIER_WIDTH * size) / 1000;
  const widths = font === "F2" ? HELVETICA_BOLD_WIDTHS : HELVETICA_WIDTHS;
  let total = 0;
  for (let i = 0; i < encoded.length; i += 1) total += widths[encoded.charCodeAt(i) - 32] ?? 0;
  return (total * size) / 1000;
}

/** Lines no wider than `maxWidth`; a word wider than a line is split by characters. */
export function wrap(text: string, font: PdfFont, size: number, maxWidth: number): string[] {
  const lines: string[] = [];
  let line = "";
  const pushWord = (word: string) => {
    const candidate = line ? `${line} ${word}` : word;
    if (measure(candidate, font, size) <= maxWidth) {
      line = candidate;
      return;
    }
    if (line) lines.push(line);
    line = "";
    let piece = "";
    for (const char of word) {
      if (piece && measure(piece + char, font, size) > maxWidth) {
        lines.push(piece);
        piece = "";
      }
      piece += char;
    }
    line = piece;
  };
  for (const word of text.split(/\s+/).filter(Boolean)) pushWord(word);
  if (line) lines.push(line);
  return lines;
}

/** The text cut with "…" so that it fits `maxWidth`. */
export function truncate(text: string, font: PdfFont, size: number, maxWidth: number): string {
  if (measure(text, font, size) <= maxWidth) return text;
  const chars = [...text];
  while (chars.length > 0 && measure(`${chars.join("")}…`, font, size) > maxWidth) chars.pop();
  return chars.length > 0 ? `${chars.join("")}…` : "";
}

export interface TextOptions {
  font?: PdfFont;
  size?: number;
  color?: PdfColor;
}

export class PdfWriter {
  readonly width: number;
  readonly height: number;
  private pages: string[][] = [];
  // One-bit pictures, each an image object of the file; the page draws it by name.
  private bitmaps: { width: number; height: number; hex: string }[] = [];

  constructor(size: { width: number; height: number } = A4) {
    this.width = size.width;
    this.height = size.height;
  }

  get pageCount(): number {
    return this.pages.length;
  }

  addPage(): number {
    this.pages.push([]);
    return this.pages.length - 1;
  }

  private ops(page?: number): string[] {
    if (this.pages.length === 0) this.addPage();
    return this.pages[page ?? this.pages.length - 1]!;
  }

  /** Text with its baseline at y (points from the bottom of the page). */
  text(x: number, y: number, text: string, options: TextOptions = {}, page?: number): void {
    const { font = "F1", size = 9, color = "dark" } = options;
    this.ops(page).push(
      `BT /${font} ${num(size)} Tf ${num(GREY_LEVEL[color])} g ${num(x)} ${num(y)} Td (${escapeString(toCodePage(text))}) Tj ET`,
    );
  }

  line(x1: number, y1: number, x2: number, y2: number, lineWidth: number, color: PdfColor = "dark"): void {
    this.ops().push(`${num(GREY_LEVEL[color])} G ${num(lineWidth)} w ${num(x1)} ${num(y1)} m ${num(x2)} ${num(y2)} l S`);
  }

  /**
   * A black-and-white picture, `rows` from the top with true for black, drawn as a
   * square of `size` points whose lower left corner is at (x, y). Each cell stays a
   * sharp square when printed or scaled, so a scanner reads it as drawn.
   */
  bitmap(x: number, y: number, size: number, rows: boolean[][]): void {
    const height = rows.length;
    const width = rows[0]?.length ?? 0;
    if (width === 0) return;
    let hex = "";
    for (const row of rows) {
      // Rows are padded to whole bytes; a set bit is white in a grey image.
      for (let start = 0; start < width; start += 8) {
        let byte = 0;
        for (let bit = 0; bit < 8; bit += 1) byte = (byte << 1) | (start + bit < width && row[start + bit] ? 0 : 1);
        hex += byte.toString(16).padStart(2, "0");
      }
    }
    this.bitmaps.push({ width, height, hex });
    this.ops().push(`q ${num(size)} 0 0 ${num(size)} ${num(x)} ${num(y)} cm /Im${this.bitmaps.length} Do Q`);
  }

  toBytes(info: { title?: string; author?: string } = {}): Uint8Array {
    if (this.pages.length === 0) this.addPage();
    const objects: string[] = [];
    const add = (body: string) => objects.push(body) - 1 + 1;
    const catalog = add("");
    const pagesObj = add("");
    const fonts = [
      add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"),
      add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>"),
      add("<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>"),
    ];
    const images = this.bitmaps.map(({ width, height, hex }) =>
      add(
        `<< /Type /XObject /Subtype /Image /Width ${width} /Height ${height} /ColorSpace /DeviceGray /BitsPerComponent 1 /Interpolate false /Filter /ASCIIHexDecode /Length ${hex.length + 1} >>\nstream\n${hex}>\nendstream`,
      ),
    );
    const xobjects = images.length > 0 ? ` /XObject << ${images.map((ref, index) => `/Im${index + 1} ${ref} 0 R`).join(" ")} >>` : "";
    const resources = `<< /Font << /F1 ${fonts[0]} 0 R /F2 ${fonts[1]} 0 R /F3 ${fonts[2]} 0 R >>${xobjects} >>`;
    const kids: number[] = [];
    for (const ops of this.pages) {
      const stream = ops.join("\n");
      const content = add(`<< /Length ${stream.length} >>\nstream\n${stream}\nendstream`);
      kids.push(
        add(
          `<< /Type /Page /Parent ${pagesObj} 0 R /MediaBox [0 0 ${num(this.width)} ${num(this.height)}] /Resources ${resources} /Contents ${content} 0 R >>`,
        ),
      );
    }
    objects[catalog - 1] = `<< /Type /Catalog /Pages ${pagesObj} 0 R >>`;
    objects[pagesObj - 1] = `<< /Type /Pages /Kids [${kids.map((kid) => `${kid} 0 R`).join(" ")}] /Count ${kids.length} >>`;
    const infoEntries = [
      info.title ? `/Title ${utf16Hex(info.title)}` : "",
      info.author ? `/Author ${utf16Hex(info.author)}` : "",
      "/Creator (Tavoro)",
    ].filter(Boolean);
    const infoObj = add(`<< ${infoEntries.join(" ")} >>`);

    let out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    const offsets: number[] = [];
    objects.forEach((body, i) => {
      offsets.push(out.length);
      out += `${i + 1} 0 obj\n${body}\nendobj\n`;
    });
    const xref = out.length;
    out += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
    for (const offset of offsets) out += `${String(offset).padStart(10, "0")} 00000 n \n`;
    out += `trailer\n<< /Size ${objects.length + 1} /Root ${catalog} 0 R /Info ${infoObj} 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
    const bytes = new Uint8Array(out.length);
    for (let i = 0; i < out.length; i += 1) bytes[i] = out.charCodeAt(i) & 0xff;
    return bytes;
  }
}

// Document information strings as UTF-16 so names in any script survive.
function utf16Hex(text: string): string {
  let hex = "FEFF";
  for (let i = 0; i < text.length; i += 1) hex += text.charCodeAt(i).toString(16).padStart(4, "0").toUpperCase();
  return `<${hex}>`;
}
