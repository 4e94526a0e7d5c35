// The text of a statement PDF, read on this device through the pinned PDF library. The
// library and its worker load on first use only, so the first page stays light.
import { joinPages, pageLines, PdfBudget, type TextItem } from "./pdf-lines";
import { PDF_UNREAD, TOO_BIG } from "./texts";

/** The PDF asks for a password; `wrong` once a given one did not open it. */
export class PdfPasswordNeeded extends Error {
  constructor(readonly wrong: boolean) {
    super(wrong ? "wrong password" : "password needed");
    this.name = "PdfPasswordNeeded";
  }
}

type PdfLibrary = typeof import("pdfjs-dist");

let library: Promise<PdfLibrary> | undefined;

function loadLibrary(): Promise<PdfLibrary> {
  library ??= Promise.all([import("pdfjs-dist"), import("pdfjs-dist/build/pdf.worker.min.mjs?url")]).then(
    ([pdfjs, worker]) => {
      pdfjs.GlobalWorkerOptions.workerSrc = worker.default;
      return pdfjs;
    },
    (error: unknown) => {
      library = undefined;
      throw error;
    },
  );
  return library;
}

interface RawItem {
  str?: unknown;
  transform?: unknown;
}

function positioned(item: RawItem): TextItem | null {
  if (typeof item.str !== "string" || !Array.isArray(item.transform)) return null;
  const x = Number(item.transform[4]);
  const y = Number(item.transform[5]);
  return Number.isFinite(x) && Number.isFinite(y) ? { text: item.str, x, y } : null;
}

function isPasswordError(error: unknown): error is { name: string; code: number } {
  return typeof error === "object" && error !== null && (error as { name?: unknown }).name === "PasswordException";
}

/** The PDF's text lines; too big, password and library failures are thrown. */
export async function readPdfText(bytes: Uint8Array, password?: string): Promise<string> {
  const pdfjs = await loadLibrary();
  // The library takes the buffer over: hand it a copy so the file can be read again.
  const task = pdfjs.getDocument({
    data: bytes.slice(),
    ...(password !== undefined ? { password } : {}),
    disableFontFace: true,
    enableXfa: false,
    isEvalSupported: false,
    verbosity: 0,
  });
  let document;
  try {
    document = await task.promise;
  } catch (error) {
    if (isPasswordError(error)) throw new PdfPasswordNeeded(error.code === pdfjs.PasswordResponses.INCORRECT_PASSWORD);
    // A damaged or unusual file: the library's own wording means nothing to the user.
    throw new Error(PDF_UNREAD, { cause: error });
  }
  try {
    const budget = new PdfBudget();
    if (budget.pagesTooMany(document.numPages)) throw new Error(TOO_BIG);
    const pages: string[][] = [];
    for (let number = 1; number <= document.numPages; number += 1) {
      const page = await document.getPage(number);
      const content = await page.getTextContent();
      page.cleanup();
      if (budget.pageTooBig(content.items.length)) throw new Error(TOO_BIG);
      const items: TextItem[] = [];
      for (const item of content.items as RawItem[]) {
        const read = positioned(item);
        if (read) items.push(read);
      }
      pages.push(pageLines(items));
    }
    return joinPages(pages);
  } finally {
    void task.destroy();
  }
}
