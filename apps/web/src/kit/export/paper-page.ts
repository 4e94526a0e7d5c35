// A business document drawn on A4 from the top down, as the invoice and the purchase
// order are: where the next line goes, a new page when the next block does not fit, and
// the parts such documents share: text set to the right, the priced lines, the totals
// and the notes.
import type { MoneyFormatter } from "../format";
import { A4, measure, PdfWriter, truncate, wrap, type PdfFont } from "./pdf-writer";

const LINE = 12;

export class PaperPage {
  readonly pdf = new PdfWriter(A4);
  readonly right: number;
  y: number;

  constructor(
    readonly margin: number,
    readonly row: number,
  ) {
    this.right = this.pdf.width - margin;
    this.pdf.addPage();
    this.y = this.pdf.height - margin;
  }

  rightText(x: number, at: number, text: string, font: PdfFont = "F1", size = 9, color: "dark" | "grey" = "dark"): void {
    this.pdf.text(x - measure(text, font, size), at, text, { font, size, color });
  }

  /** A new page when `needed` points no longer fit above the bottom margin. */
  room(needed: number): void {
    if (this.y - needed >= this.margin) return;
    this.pdf.addPage();
    this.y = this.pdf.height - this.margin;
  }

  /** The business at the top left, the document's title and number at the right, and how to reach the business under its name. */
  heading(business: string, title: string, number: string, reach: readonly (string | null | undefined | false)[]): void {
    this.pdf.text(this.margin, this.y, business, { font: "F2", size: 16 });
    this.rightText(this.right, this.y, title, "F2", 16);
    this.y -= 16;
    this.rightText(this.right, this.y, number, "F2", 11);
    const lines = reach.filter((line): line is string => typeof line === "string" && line.trim() !== "");
    for (const line of lines) {
      this.pdf.text(this.margin, this.y, truncate(line, "F1", 9, this.right - 180 - this.margin), { color: "grey" });
      this.y -= LINE;
    }
    this.y -= lines.length > 0 ? 16 : 28;
  }

  /** Who the document is for under its caption ("Bill to"), with the document's dates beside it at the right. */
  party(caption: string, name: string, details: readonly (string | null | undefined | false)[], facts: readonly [string, string][]): void {
    const width = this.right - 200 - this.margin;
    this.pdf.text(this.margin, this.y, caption, { color: "grey" });
    let factsY = this.y;
    for (const [label, value] of facts) {
      this.pdf.text(this.right - 180, factsY, label, { color: "grey" });
      this.rightText(this.right, factsY, value);
      factsY -= this.row;
    }
    this.y -= this.row;
    this.pdf.text(this.margin, this.y, truncate(name, "F2", 11, width), { font: "F2", size: 11 });
    for (const detail of details) {
      if (!detail) continue;
      this.y -= this.row;
      this.pdf.text(this.margin, this.y, truncate(detail, "F1", 9, width));
    }
    this.y = Math.min(this.y, factsY) - 24;
  }

  /** "Description" and the columns' heads set right at `columns`, over a rule. */
  columnHeads(columns: readonly number[], heads: readonly string[]): void {
    this.pdf.text(this.margin, this.y, "Description", { font: "F2" });
    heads.forEach((label, index) => this.rightText(columns[index]!, this.y, label, "F2"));
    this.y -= 6;
    this.pdf.line(this.margin, this.y, this.right, this.y, 0.6);
    this.y -= this.row;
  }

  /** Each line's description wrapped at the left, its cells set right at `columns`, then a rule. */
  lines(rows: readonly { description: string; cells: string[] }[], columns: readonly number[], cellWidth: number): void {
    const descriptionWidth = columns[0]! - 40 - this.margin;
    for (const row of rows) {
      const wrapped = wrap(row.description, "F1", 9, descriptionWidth).slice(0, 6);
      this.room(wrapped.length * LINE + 6);
      row.cells.forEach((text, index) => this.rightText(columns[index]!, this.y, truncate(text, "F1", 9, cellWidth)));
      for (const [index, text] of wrapped.entries()) this.pdf.text(this.margin, this.y - index * LINE, text);
      this.y -= wrapped.length * LINE + 6;
    }
    this.pdf.line(this.margin, this.y + 6, this.right, this.y + 6, 0.6, "light");
    this.y -= 10;
  }

  /** Label and amount rows at the right, a bold one for a total. */
  totals(rows: readonly [string, number, boolean][], money: MoneyFormatter): void {
    this.room(rows.length * this.row + 10);
    for (const [label, value, bold] of rows) {
      this.pdf.text(this.right - 180, this.y, label, { font: bold ? "F2" : "F1" });
      this.rightText(this.right, this.y, money.exact(value), bold ? "F2" : "F1");
      this.y -= this.row;
    }
  }

  /** "Notes" and the text wrapped across the page, at most thirty lines of it. */
  notes(text: string): void {
    this.y -= 10;
    const wrapped = wrap(text, "F1", 9, this.right - this.margin).slice(0, 30);
    this.room(wrapped.length * LINE + this.row);
    this.pdf.text(this.margin, this.y, "Notes", { font: "F2" });
    this.y -= this.row;
    for (const line of wrapped) {
      this.pdf.text(this.margin, this.y, line);
      this.y -= LINE;
    }
  }
}
