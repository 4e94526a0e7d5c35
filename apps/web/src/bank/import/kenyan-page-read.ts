// Test support: a chosen file read as the import page reads it for a Kenyan book (the
// pack's readers, KES, the pack locale's date order, no mapping saved), with the
// mapping a person gives where the page asked.
import { localeForPack } from "@/kit";
import statementReaders from "@/packs/statement-readers.json";
import type { ColumnMapping } from "@/wasm/importers";
import { readStatementFile, type ChosenFile } from "./read-file";
import { asReadersData, localeDateOrder, packReaders } from "./readers";

const data = asReadersData(statementReaders);
const readers = packReaders("ke", data);

export const readAsKenyanPage = (file: ChosenFile, given?: { rows: string[][]; mapping: ColumnMapping }) =>
  readStatementFile({
    file,
    picked: null,
    readers,
    currency: { code: "KES", exponent: 2, symbol: "KSh" },
    packId: "ke",
    readersData: data,
    dateOrder: localeDateOrder(localeForPack("ke")),
    saved: [],
    readPdf: async () => "",
    ...(given ? { given } : {}),
  });
