// On the invoice form of a book with eTIMS on: the lines KRA does not know yet, named
// before the invoice is issued, each with its eTIMS item chosen there, so the sale
// goes to KRA when issued instead of waiting in Settings.
import { UnmappedItemsNote } from "@/stock-common/unmapped-items-note";
import { core } from "@/wasm/core";
import type { LineValues } from "./sales-rules";

export function EtimsLinesNote({ lines }: { lines: readonly LineValues[] }) {
  return (
    <UnmappedItemsNote
      slot="etims-lines"
      lead="Choose what each of these is on eTIMS, so the invoice goes to KRA when you issue it:"
      lines={lines.map((line) => ({ name: line.description, taxType: core.etimsTaxBand(line.taxClass, line.taxRateBps) }))}
    />
  );
}
