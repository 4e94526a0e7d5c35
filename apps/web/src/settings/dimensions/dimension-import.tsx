// The "CSV" menu of the branches-and-projects page: a spreadsheet of the exported
// columns goes to the engine whole, which saves every row or none.
import { useState } from "react";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { pickFile } from "@/files/open";
import { Button, DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger, Spinner, type Dimension } from "@/kit";
import { formMessage } from "@/notify/errors";
import { toast } from "@/notify/notify";
import { importFailureText, importSummary } from "./dimension-rules";

const CSV_FILES = ".csv,text/csv";

export function DimensionImportMenu({ all }: { all: readonly Dimension[] }) {
  const [busy, setBusy] = useState(false);

  const importFile = async () => {
    const file = await pickFile(CSV_FILES);
    if (!file) return;
    const before = [...all];
    setBusy(true);
    try {
      const answered = (await db.importDimensionsCsv(await file.text())) as { id: string }[];
      await invalidateBooks();
      toast.success(importSummary(before, answered));
    } catch (error) {
      toast.error("Import failed", { description: importFailureText(formMessage(error)) });
    } finally {
      setBusy(false);
    }
  };

  return (
    <DropdownMenu>
      <DropdownMenuTrigger>
        <Button variant="outline" size="sm" disabled={busy} aria-busy={busy || undefined}>
          {busy && <Spinner decorative />}
          CSV
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent aria-label="CSV">
        <DropdownMenuItem onSelect={() => void importFile()}>Import from a spreadsheet</DropdownMenuItem>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
