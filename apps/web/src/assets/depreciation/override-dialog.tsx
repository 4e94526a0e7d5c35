// Changing one asset's charge for the month, with the reason kept beside it.
import { useState } from "react";
import type { DepreciationItem } from "../asset-types";
import { WORDS } from "../asset-words";
import { NoteRow, TextRow } from "../fields";
import { useAssetPage } from "../page/asset-page-context";
import { Button, ResponsiveDialog } from "@/kit";
import type { OverrideDraft } from "./depreciation-rules";

export function OverrideDialog({ item, name, draft, onSave, onClose }: { item: DepreciationItem; name: string; draft: OverrideDraft | undefined; onSave: (draft: OverrideDraft | null) => void; onClose: () => void }) {
  const page = useAssetPage();
  const [amountText, setAmountText] = useState(() => page.codec.format(draft?.amount ?? item.amount));
  const [note, setNote] = useState(draft?.note ?? "");
  const [errors, setErrors] = useState<{ amount?: string; note?: string }>({});

  const use = () => {
    const amount = amountText.trim() ? page.codec.parse(amountText) : null;
    const found: typeof errors = {};
    if (amount === null || amount < 0) found.amount = WORDS.enterAmount;
    if (!note.trim()) found.note = WORDS.sayWhy;
    setErrors(found);
    if (Object.keys(found).length > 0) return;
    onSave({ amount, note });
  };

  return (
    <ResponsiveDialog
      open
      onOpenChange={(open) => !open && onClose()}
      title={WORDS.overrideTitle(name)}
      description={`${WORDS.calculated}: ${page.money(item.calculated)}`}
      footer={
        <>
          {draft && (
            <Button variant="outline" onClick={() => onSave(null)}>
              {WORDS.useCalculated}
            </Button>
          )}
          <Button onClick={use}>{WORDS.useCharge}</Button>
        </>
      }
    >
      <form
        className="flex flex-col gap-4"
        aria-label={WORDS.overrideTitle(name)}
        onSubmit={(event) => {
          event.preventDefault();
          use();
        }}
      >
        <TextRow label={WORDS.chargeForMonth} inputMode="decimal" value={amountText} error={errors.amount} onChange={setAmountText} />
        <NoteRow label={WORDS.why} value={note} maxLength={500} error={errors.note} onChange={(text) => (setNote(text), text.trim() && setErrors((old) => ({ ...old, note: undefined })))} />
        <button type="submit" hidden />
      </form>
    </ResponsiveDialog>
  );
}
