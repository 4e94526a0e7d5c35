// Selling or writing off an asset: the carrying amount on the chosen date and the gain or
// loss it makes are shown before the disposal is recorded.
import { useQuery } from "@tanstack/react-query";
import { useMemo, useState } from "react";
import { accountsQuery } from "@/books/book-reads";
import { readLocal, writeLocal } from "@/device/storage";
import { db } from "@/engine/client";
import { ToggleGroup } from "@/kit";
import type { AssetRow } from "../asset-types";
import { WORDS } from "../asset-words";
import { registerQuery, runsQuery } from "../asset-reads";
import { AssetDialog, DateRow, NoteRow, SelectRow, TextRow } from "../fields";
import { latestRecorded } from "../months";
import { useAssetPage } from "../page/asset-page-context";
import { useCheckedSave } from "./checked-save";
import { moneyAccountChoices } from "./add-rules";
import { carryingOn, disposalResult } from "./register-rules";

const LAST_PROCEEDS_KEY = "tavoro.assets.lastProceedsAccount";
const NOTE_LIMIT = 500;

export function DisposeDialog({ row, onClose }: { row: AssetRow; onClose: () => void }) {
  const page = useAssetPage();
  const accounts = useQuery(accountsQuery);
  const runs = useQuery(runsQuery);
  const choices = useMemo(() => moneyAccountChoices(accounts.data ?? []), [accounts.data]);
  const [writeOff, setWriteOff] = useState(false);
  const [date, setDate] = useState(page.today);
  const [proceedsText, setProceedsText] = useState("");
  const [account, setAccount] = useState<string>(() => readLocal(LAST_PROCEEDS_KEY) ?? "");
  const [note, setNote] = useState("");
  const atDate = useQuery({ ...registerQuery({ asAt: date || page.today, classId: row.asset.input.classId, branch: null }), enabled: !!date });
  const proceeds = proceedsText.trim() ? (page.codec.parse(proceedsText) ?? 0) : 0;
  const carrying = carryingOn(row.asset.id, atDate.data, row);
  const result = disposalResult(carrying, writeOff, proceeds);
  const recordedTo = runs.data ? latestRecorded(runs.data) : null;
  const chosenAccount = choices.some((c) => c.value === account) ? account : "";

  const check = () => {
    const found: Record<string, string> = {};
    if (!date) found.date = WORDS.pickDate;
    else if (date > page.today) found.date = WORDS.notAfterToday;
    if (!writeOff && proceedsText.trim() && page.codec.parse(proceedsText) === null) found.proceeds = WORDS.amountInvalid;
    if (!writeOff && proceeds > 0 && !chosenAccount) found.account = WORDS.chooseAccount;
    if (!note.trim()) found.note = WORDS.addShortNote;
    return found;
  };
  const { errors, saving, refusal, save: checkedSave } = useCheckedSave(check, onClose);
  const save = () =>
    checkedSave(async () => {
      const withMoney = !writeOff && proceeds > 0;
      await db.disposeAsset({ assetId: row.asset.id, date, proceeds: withMoney ? proceeds : 0, proceedsAccount: withMoney ? chosenAccount : null, writeOff, note: note.trim() });
      if (withMoney) writeLocal(LAST_PROCEEDS_KEY, chosenAccount);
      return writeOff ? `${row.asset.input.name} written off.` : `${row.asset.input.name} sold.`;
    });

  return (
    <AssetDialog
      title={WORDS.disposeTitle(row.asset.input.name)}
      submitLabel={writeOff ? WORDS.writeOff : WORDS.recordDisposal}
      savingLabel={WORDS.recording}
      saving={saving}
      refusal={refusal}
      onSave={() => void save()}
      onClose={onClose}
    >
      <ToggleGroup
        variant="segmented"
        aria-label={WORDS.sellOrWriteOff}
        items={[
          { value: "sell", label: WORDS.sell },
          { value: "write_off", label: WORDS.writeOff },
        ]}
        value={[writeOff ? "write_off" : "sell"]}
        onValueChange={(value) => value[0] && setWriteOff(value[0] === "write_off")}
      />
      <DateRow label={WORDS.date} value={date} max={page.today} format={page.day} error={errors.date} onChange={setDate} />
      {!writeOff && (
        <>
          <TextRow label={WORDS.proceeds} inputMode="decimal" value={proceedsText} error={errors.proceeds} onChange={setProceedsText} />
          <SelectRow label={WORDS.receivedInto} value={chosenAccount} items={choices} error={errors.account} onChange={setAccount} />
        </>
      )}
      <NoteRow label={WORDS.note} value={note} maxLength={NOTE_LIMIT} placeholder={WORDS.notePlaceholder} error={errors.note} onChange={setNote} />
      <dl className="grid grid-cols-2 gap-y-1 rounded-md border p-3 text-sm" data-slot="disposal-summary">
        <dt className="text-muted-foreground">{WORDS.carryingAmount}</dt>
        <dd className="text-right tabular-nums">{page.money(result.carrying)}</dd>
        <dt className="font-medium">{result.label}</dt>
        <dd className="text-right font-medium tabular-nums">{page.money(result.amount)}</dd>
        {recordedTo && <dd className="col-span-2 pt-1 text-xs text-muted-foreground">{WORDS.usesRecorded(page.month(recordedTo))}</dd>}
      </dl>
    </AssetDialog>
  );
}
