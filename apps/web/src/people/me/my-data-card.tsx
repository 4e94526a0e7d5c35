// The employee's copy of everything the books keep about them: one JSON file, or the same
// text as a PDF. The engine notes each download in the audit log.
import { useState } from "react";
import { Button, Card, CardContent, CardDescription, CardHeader, CardTitle, useMethodsAllowed } from "@/kit";
import { db } from "@/engine/client";
import { toast } from "@/notify/notify";
import { saveHrFile } from "./me-files";
import { ME_WORDS as WORDS } from "./me-words";

const FORMS = [
  { method: "myDataExport", label: WORDS.downloadJson },
  { method: "myDataExportPdf", label: WORDS.downloadPdf },
] as const;

export function MyDataCard() {
  const json = useMethodsAllowed(FORMS[0].method);
  const pdf = useMethodsAllowed(FORMS[1].method);
  const [busy, setBusy] = useState(false);
  const offered = FORMS.filter((form) => (form.method === "myDataExport" ? json : pdf));
  if (offered.length === 0) return null;
  const download = async (method: (typeof FORMS)[number]["method"]) => {
    setBusy(true);
    try {
      await saveHrFile(() => db[method]());
      toast.success(WORDS.downloaded);
    } catch {
      // The refusal was told in a toast.
    } finally {
      setBusy(false);
    }
  };
  return (
    <Card>
      <CardHeader>
        <CardTitle>{WORDS.myData}</CardTitle>
        <CardDescription>{WORDS.myDataHint}</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-wrap gap-2">
        {offered.map((form) => (
          <Button key={form.method} variant="outline" disabled={busy} onClick={() => void download(form.method)}>
            {form.label}
          </Button>
        ))}
      </CardContent>
    </Card>
  );
}
