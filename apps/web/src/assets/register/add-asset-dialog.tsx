// Adding one asset: bought now from a money or credit account, or owned before the
// books start with its depreciation to date. The checks run before anything is sent.
import { useQuery } from "@tanstack/react-query";
import { useMemo, useState } from "react";
import { accountsQuery } from "@/books/book-reads";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { Collapsible } from "@/kit";
import { toast } from "@/notify/notify";
import { WORDS } from "../asset-words";
import { AssetDialog, DateRow, NoteRow, SelectRow, SwitchRow, TextRow } from "../fields";
import { useAssetPage } from "../page/asset-page-context";
import { percentText, policyLabel } from "./register-rules";
import { addAssetInput, checkAddForm, emptyAddForm, fundingChoices, LIMITS, ownedMax, type AddErrors, type AddForm } from "./add-rules";
import { engineSentence } from "@/notify/engine-sentence";

const NOBODY = "__nobody__";

export function AddAssetDialog({ onClose }: { onClose: () => void }) {
  const page = useAssetPage();
  const accounts = useQuery(accountsQuery);
  const [form, setForm] = useState<AddForm>(() => emptyAddForm(page.today, page.classes.length === 1 ? (page.classes[0]!.id ?? "") : ""));
  const [costText, setCostText] = useState("");
  const [residualText, setResidualText] = useState("");
  const [openingText, setOpeningText] = useState("");
  const [errors, setErrors] = useState<AddErrors>({});
  const [tried, setTried] = useState(false);
  const [saving, setSaving] = useState(false);
  const [refusal, setRefusal] = useState<string | null>(null);
  const chosenClass = page.classes.find((c) => c.id === form.classId);
  const funding = useMemo(() => fundingChoices(accounts.data ?? []), [accounts.data]);

  const update = (next: Partial<AddForm>) => {
    const merged = { ...form, ...next };
    setForm(merged);
    if (tried) setErrors(checkAddForm(merged, page.startDate));
  };
  const amount = (text: string) => (text.trim() ? page.codec.parse(text) : null);

  const save = async () => {
    setTried(true);
    const found = checkAddForm(form, page.startDate);
    setErrors(found);
    if (Object.keys(found).length > 0) return;
    setSaving(true);
    setRefusal(null);
    try {
      await db.createAsset(addAssetInput(form));
      toast.success(`${form.name.trim()} added.`);
      void invalidateBooks();
      onClose();
    } catch (error) {
      setRefusal(engineSentence(error));
    } finally {
      setSaving(false);
    }
  };

  return (
    <AssetDialog title={WORDS.addAsset} submitLabel={WORDS.addAsset} savingLabel={WORDS.adding} saving={saving} refusal={refusal} onSave={() => void save()} onClose={onClose}>
      <TextRow label={WORDS.name} value={form.name} maxLength={LIMITS.name} error={errors.name} onChange={(name) => update({ name })} />
      <SelectRow
        label={WORDS.class}
        value={form.classId}
        items={page.classes.map((c) => ({ value: c.id ?? "", label: c.name }))}
        hint={chosenClass ? policyLabel(chosenClass) : undefined}
        error={errors.classId}
        onChange={(classId) => update({ classId })}
      />
      <TextRow
        label={WORDS.cost}
        inputMode="decimal"
        value={costText}
        error={errors.cost}
        onChange={(text) => {
          setCostText(text);
          update({ cost: amount(text) });
        }}
      />
      <SwitchRow label={WORDS.ownedBefore} checked={form.owned} onChange={(owned) => update({ owned, boughtOn: owned ? ownedMax(page.startDate, page.today) : page.today, depreciatedTo: owned && page.startDate ? ownedMax(page.startDate, page.today) : "" })} />
      <DateRow label={WORDS.boughtOn} value={form.boughtOn} max={form.owned ? ownedMax(page.startDate, page.today) : page.today} format={page.day} error={errors.boughtOn} onChange={(boughtOn) => update({ boughtOn })} />
      {form.owned ? (
        <>
          <DateRow label={WORDS.depreciatedUpTo} value={form.depreciatedTo} max={ownedMax(page.startDate, page.today)} format={page.day} error={errors.depreciatedTo} onChange={(depreciatedTo) => update({ depreciatedTo })} />
          <TextRow
            label={WORDS.depreciationToDate}
            inputMode="decimal"
            value={openingText}
            error={errors.openingDepreciation}
            onChange={(text) => {
              setOpeningText(text);
              update({ openingDepreciation: amount(text) });
            }}
          />
        </>
      ) : (
        <SelectRow label={WORDS.paidFrom} value={form.fundingAccount} items={funding} error={errors.fundingAccount} onChange={(fundingAccount) => update({ fundingAccount })} />
      )}
      {page.branches.length > 0 && (
        <SelectRow
          label={WORDS.branch}
          value={form.branch || "__none__"}
          items={[{ value: "__none__", label: WORDS.noBranch }, ...page.branches.map((b) => ({ value: b.id, label: b.name }))]}
          onChange={(branch) => update({ branch: branch === "__none__" ? "" : branch })}
        />
      )}
      <TextRow
        label={WORDS.residualValue}
        inputMode="decimal"
        value={residualText}
        hint={chosenClass ? WORDS.residualHint(`${percentText(chosenClass.residualBps)}%`) : undefined}
        error={errors.residual}
        onChange={(text) => {
          setResidualText(text);
          update({ residual: amount(text) });
        }}
      />
      <Collapsible trigger={WORDS.moreDetails}>
        <div className="flex flex-col gap-4 pt-2">
          <TextRow label={WORDS.assetTag} value={form.tag} maxLength={LIMITS.tag} placeholder={WORDS.automatic} onChange={(tag) => update({ tag })} />
          <TextRow label={WORDS.serialNumber} value={form.serial} maxLength={LIMITS.serial} onChange={(serial) => update({ serial })} />
          {page.holders.length > 0 && (
            <SelectRow
              label={WORDS.heldBy}
              value={form.custodian || NOBODY}
              items={[{ value: NOBODY, label: WORDS.nobody }, ...page.holders.map((person) => ({ value: person.id, label: person.name }))]}
              onChange={(custodian) => update({ custodian: custodian === NOBODY ? "" : custodian })}
            />
          )}
          <NoteRow label={WORDS.notes} value={form.notes} maxLength={LIMITS.notes} onChange={(notes) => update({ notes })} />
        </div>
      </Collapsible>
    </AssetDialog>
  );
}
