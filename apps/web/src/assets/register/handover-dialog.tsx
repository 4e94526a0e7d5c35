// Handing an asset to someone on the people list, or back to the business, from a date,
// with why: the register then names the new holder, and an exit's clearance counts it.
import { useState } from "react";
import { db } from "@/engine/client";
import type { AssetRow } from "../asset-types";
import { WORDS } from "../asset-words";
import { AssetDialog, DateRow, NoteRow, SelectRow } from "../fields";
import { useAssetPage } from "../page/asset-page-context";
import { useCheckedSave } from "./checked-save";

const BUSINESS = "__business__";

export function HandoverDialog({ row, onClose }: { row: AssetRow; onClose: () => void }) {
  const page = useAssetPage();
  const holder = row.asset.input.custodianEmployee ?? null;
  const people = page.holders.filter((person) => person.id !== holder).map((person) => ({ value: person.id, label: person.name }));
  const choices = holder ? [{ value: BUSINESS, label: WORDS.backToBusiness }, ...people] : people;
  const [picked, setPicked] = useState<string | null>(null);
  const to = picked ?? choices[0]?.value ?? "";
  const [date, setDate] = useState(page.today);
  const [note, setNote] = useState("");
  const toEmployeeId = to === BUSINESS ? null : to;

  const check = () => {
    const found: Record<string, string> = {};
    if (!to || toEmployeeId === holder) found.to = WORDS.sameHolder;
    if (!date) found.date = WORDS.pickDate;
    else if (date > page.today) found.date = WORDS.notAfterToday;
    if (!note.trim()) found.note = WORDS.recordWhy;
    return found;
  };
  const { errors, saving, refusal, save: checkedSave } = useCheckedSave(check, onClose);
  const save = () =>
    checkedSave(async () => {
      await db.handoverAsset({ assetId: row.asset.id, toEmployeeId, onDate: date, note: note.trim() });
      const name = row.asset.input.name;
      return toEmployeeId ? WORDS.handedTo(name, page.holderName(toEmployeeId)) : WORDS.handedBack(name);
    });

  return (
    <AssetDialog title={WORDS.handOverTitle(row.asset.input.name)} submitLabel={WORDS.handOver} savingLabel={WORDS.handingOver} saving={saving} refusal={refusal} onSave={() => void save()} onClose={onClose}>
      <p className="text-sm text-muted-foreground">{`${WORDS.heldBy}: ${holder ? page.holderName(holder) : WORDS.theBusiness}`}</p>
      <SelectRow label={WORDS.toHolder} value={to} items={choices} error={errors.to} onChange={setPicked} />
      <DateRow label={WORDS.date} value={date} max={page.today} format={page.day} error={errors.date} onChange={setDate} />
      <NoteRow label={WORDS.why} value={note} maxLength={1000} error={errors.note} onChange={setNote} />
    </AssetDialog>
  );
}
