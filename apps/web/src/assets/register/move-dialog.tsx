// Moving an asset to another branch from a date.
import { useState } from "react";
import { db } from "@/engine/client";
import type { AssetRow } from "../asset-types";
import { WORDS } from "../asset-words";
import { AssetDialog, DateRow, NoteRow, SelectRow } from "../fields";
import { useAssetPage } from "../page/asset-page-context";
import { useCheckedSave } from "./checked-save";

const NONE = "__none__";

export function MoveDialog({ row, onClose }: { row: AssetRow; onClose: () => void }) {
  const page = useAssetPage();
  const others = page.branches.filter((b) => b.id !== row.branch).map((b) => ({ value: b.id, label: b.name }));
  const choices = row.branch ? [...others, { value: NONE, label: WORDS.noBranch }] : others;
  // The first other branch until one is picked: the branches may still be loading as the dialog opens.
  const [picked, setTo] = useState<string | null>(null);
  const to = picked ?? choices[0]?.value ?? "";
  const [date, setDate] = useState(page.today);
  const [note, setNote] = useState("");
  const branch = to === NONE ? null : to;

  const check = () => {
    const found: Record<string, string> = {};
    if (!to || branch === row.branch) found.to = WORDS.differentBranch;
    if (!date) found.date = WORDS.pickDate;
    else if (date > page.today) found.date = WORDS.notAfterToday;
    if (!note.trim()) found.note = WORDS.addShortNote;
    return found;
  };
  const { errors, saving, refusal, save: checkedSave } = useCheckedSave(check, onClose);
  const save = () =>
    checkedSave(async () => {
      await db.transferAsset({ assetId: row.asset.id, date, branch, note: note.trim() });
      return `${row.asset.input.name} moved to ${page.branchName(branch)}.`;
    });

  return (
    <AssetDialog title={WORDS.moveTitle(row.asset.input.name)} submitLabel={WORDS.moveAsset} savingLabel={WORDS.moving} saving={saving} refusal={refusal} onSave={() => void save()} onClose={onClose}>
      {row.branch && <p className="text-sm text-muted-foreground">{WORDS.nowAt(page.branchName(row.branch))}</p>}
      <SelectRow label={WORDS.toBranch} value={to} items={choices} error={errors.to} onChange={setTo} />
      <DateRow label={WORDS.date} value={date} max={page.today} format={page.day} error={errors.date} onChange={setDate} />
      <NoteRow label={WORDS.note} value={note} maxLength={500} error={errors.note} onChange={setNote} />
    </AssetDialog>
  );
}
