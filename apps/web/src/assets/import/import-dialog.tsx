// Importing a register as opening assets: the file is read and checked in the page (its
// classes matched to this book's, its dates against the books' start), then sent whole.
import { useMemo, useState } from "react";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { pickFile } from "@/files/open";
import { saveFile } from "@/files/save";
import { Alert, AlertDescription, Button, ResponsiveDialog, Select } from "@/kit";
import { toast } from "@/notify/notify";
import { WORDS } from "../asset-words";
import { useAssetPage } from "../page/asset-page-context";
import { importText, MOST_FILE_BYTES, planImport, readRegisterFile, templateText, type ReadFile } from "./import-rules";
import { engineSentence } from "@/notify/engine-sentence";

const CSV_FILES = ".csv,text/csv";

export function ImportDialog({ onClose }: { onClose: () => void }) {
  const page = useAssetPage();
  const [file, setFile] = useState<{ name: string; read: ReadFile } | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const [matched, setMatched] = useState<Record<string, string>>({});
  const [busy, setBusy] = useState(false);
  const classIds = useMemo(() => new Set(page.classes.map((c) => c.id ?? "")), [page.classes]);
  const plan = file?.read.ok ? planImport(file.read.rows, classIds, page.startDate) : null;
  const allMatched = !!plan && plan.unknown.every((u) => !!matched[u.classId]);
  const ready = !!plan && plan.active.length > 0 && allMatched && !plan.blocked;

  const choose = async () => {
    const picked = await pickFile(CSV_FILES);
    if (!picked) return;
    setProblem(null);
    setMatched({});
    // The size is weighed before anything is read.
    if (picked.size > MOST_FILE_BYTES) {
      setFile(null);
      setProblem(WORDS.tooLarge);
      return;
    }
    try {
      const read = readRegisterFile(await picked.text(), { exponent: page.exponent, branches: page.branches, people: [] });
      setFile({ name: picked.name, read });
      if (!read.ok) setProblem(read.message);
    } catch (error) {
      setFile(null);
      setProblem(engineSentence(error));
    }
  };

  const send = async () => {
    if (!plan || !file?.read.ok) return;
    setBusy(true);
    setProblem(null);
    try {
      const created = ((await db.assetImportCsv(importText(file.read.header, plan.active, matched))) ?? []) as unknown[];
      toast.success(WORDS.imported(created.length));
      void invalidateBooks();
      onClose();
    } catch (error) {
      setProblem(engineSentence(error));
    } finally {
      setBusy(false);
    }
  };

  const footer = (
    <>
      <Button variant="outline" disabled={busy} onClick={onClose}>
        Cancel
      </Button>
      <Button disabled={!ready || busy} aria-busy={busy || undefined} onClick={() => void send()}>
        {busy ? WORDS.importing : WORDS.import}
      </Button>
    </>
  );

  return (
    <ResponsiveDialog open onOpenChange={(open) => !open && !busy && onClose()} dismissible={!busy} title={WORDS.importRegister} description={WORDS.importIntro} footer={footer}>
      <div className="flex flex-col gap-4 text-sm" data-slot="asset-import">
        <div className="flex flex-wrap gap-2">
          <Button size="sm" variant={file ? "outline" : "default"} disabled={busy} onClick={() => void choose()}>
            {WORDS.chooseCsv}
          </Button>
          <Button size="sm" variant="outline" onClick={() => void saveFile(templateText(), "asset-register-template.csv", "csv")}>
            {WORDS.downloadTemplate}
          </Button>
        </div>
        {file && <p className="font-medium">{file.name}</p>}
        {plan && (
          <div className="flex flex-col gap-2" data-slot="import-plan">
            <p>{WORDS.rowsReady(plan.active.length)}</p>
            {plan.left > 0 && <p className="text-muted-foreground">{WORDS.staysBehind(plan.left)}</p>}
            {plan.unknown.length > 0 && (
              <div className="flex flex-col gap-2">
                {plan.unknown.map((u) => (
                  <label key={u.classId} className="flex flex-col gap-1">
                    <span>
                      <span className="font-medium">{u.classId || "—"}</span> · {WORDS.unknownClass(u.count, u.examples.join(", "))}
                    </span>
                    <Select aria-label={`${WORDS.chooseClass}: ${u.classId}`} placeholder={WORDS.chooseClass} items={page.classes.map((c) => ({ value: c.id ?? "", label: c.name }))} value={matched[u.classId] ?? ""} onValueChange={(id) => setMatched((old) => ({ ...old, [u.classId]: id }))} />
                  </label>
                ))}
                {!allMatched && <p className="text-muted-foreground">{WORDS.chooseEachClass}</p>}
              </div>
            )}
            {plan.blocked && (
              <Alert variant="warning">
                <AlertDescription>{plan.blocked}</AlertDescription>
              </Alert>
            )}
          </div>
        )}
        {problem && (
          <Alert variant="destructive" data-slot="import-refusal">
            <AlertDescription>{problem}</AlertDescription>
          </Alert>
        )}
      </div>
    </ResponsiveDialog>
  );
}
