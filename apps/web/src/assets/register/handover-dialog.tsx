// Handing an asset to someone on the people list, or back to the business, from a date,
// with why: the register then names the new holder, and an exit's clearance counts it.
import { useState } from "react";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { toast } from "@/notify/notify";
import { engineSentence } from "@/notify/engine-sentence";
import type { AssetRow } from "../asset-types";
import { WORDS } from "../asset-words";
import { AssetDialog, DateRow, NoteRow, SelectRow } from "../fields";
import { useAssetPage } from "../page/asset-page-context";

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
  const [tried, setTried] = useState(false);
  const [saving, setSaving] = useState(false);
  const [refusal, setRefusal] = useState<string | null>(null);
  const toEmployeeId = to === BUSINESS ? null : to;

  const check = () => {
    const found: Record<string, string> = {};
    if (!to || toEmployeeId === holder) found.to = WORDS.sameHolder;
    if (!date) found.date = WORDS.pickDate;
    else if (date > page.today) found.date = WORDS.notAfterToday;
    if (!note.trim()) found.note = WORDS.recordWhy;
    return found;
  };
  const errors = tried ? check() : {};

  const save = async () => {
    setTried(true);
    if (Object.keys(check()).length > 0) return;
    setSaving(true);
    setRefusal(null);
    try {
      await db.handoverAsset({ assetId: row.asset.id, toEmployeeId, onDate: date, note: note.trim() });
      const name = row.asset.input.name;
      toast.success(toEmployeeId ? WORDS.handedTo(name, page.holderName(toEmployeeId)) : WORDS.handedBack(name));
      void invalidateBooks();
      onClose();
    } catch (error) {
      setRefusal(engineSentence(error));
    } finally {
      setSaving(false);
    }
  };

  return (
    <AssetDialog title={WORDS.handOverTitle(row.asset.input.name)} submitLabel={WORDS.handOver} savingLabel={WORDS.handingOver} saving={saving} refusal={refusal} onSave={() => void save()} onClose={onClose}>
      <p className="text-sm text-muted-foreground">{`${WORDS.heldBy}: ${holder ? page.holderName(holder) : WORDS.theBusiness}`}</p>
      <SelectRow label={WORDS.toHolder} value={to} items={choices} error={errors.to} onChange={setPicked} />
      <DateRow label={WORDS.date} value={date} max={page.today} format={page.day} error={errors.date} onChange={setDate} />
      <NoteRow label={WORDS.why} value={note} maxLength={1000} error={errors.note} onChange={setNote} />
    </AssetDialog>
  );
}
