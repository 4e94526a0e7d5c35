// The proof behind a posted bill that lets the business claim its VAT and deduct the
// cost: the supplier's eTIMS invoice (number, date, PIN), or, for an informal seller, the
// buyer-initiated invoice's dates. The engine keeps it per journal entry without judging it.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { useFrame } from "@/page/frame-context";
import { Button, Card, CardContent, CardHeader, CardTitle, DatePicker, Input, Switch } from "@/kit";
import { formMessage } from "@/notify/errors";
import { toast } from "@/notify/notify";
import { suppliersQuery } from "./records";
import { Labelled, Refusal } from "./shared";
import { AskSupplierForEtims } from "@/rewards-common/invite-nudge";

export interface PurchaseEvidence {
  entryId: string;
  billId?: string | null;
  supplierName?: string | null;
  supplierTaxId?: string | null;
  invoiceRef?: string | null;
  invoiceDate?: string | null;
  informalSeller: boolean;
  biiRaisedOn?: string | null;
  biiApprovedOn?: string | null;
}

const TEXTS = [
  ["invoiceRef", "eTIMS invoice number", "text"],
  ["invoiceDate", "Invoice date", "date"],
  ["supplierTaxId", "Supplier's KRA PIN", "text"],
] as const;
const BII_DATES = [
  ["biiRaisedOn", "Buyer-initiated invoice raised on"],
  ["biiApprovedOn", "Approved by the seller on"],
] as const;

// Evidence dates may be left out, so a kept one can be taken back to none.
function EvidenceDate({ id, value, onChange }: { id: string; value: string; onChange: (value: string) => void }) {
  return <DatePicker id={id} value={value} placeholder="No date" presets={value ? [{ label: "No date", value: "" }] : undefined} onValueChange={(next) => onChange(next ?? "")} />;
}

type Editable = Omit<PurchaseEvidence, "entryId" | "billId" | "supplierName">;

// A bill without evidence yet starts from the PIN kept on its supplier, so it is typed once.
function EvidenceForm({ entryId, saved, supplierPin }: { entryId: string; saved: PurchaseEvidence | undefined; supplierPin: string | null }) {
  const [draft, setDraft] = useState<Editable>(() => ({
    invoiceRef: saved?.invoiceRef ?? "",
    invoiceDate: saved?.invoiceDate ?? "",
    supplierTaxId: saved?.supplierTaxId ?? supplierPin ?? "",
    informalSeller: saved?.informalSeller ?? false,
    biiRaisedOn: saved?.biiRaisedOn ?? "",
    biiApprovedOn: saved?.biiApprovedOn ?? "",
  }));
  const [refusal, setRefusal] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const save = async () => {
    setBusy(true);
    setRefusal(null);
    // An emptied field clears what was kept.
    const fields = Object.fromEntries(Object.entries(draft).map(([key, value]) => [key, value === "" ? null : value]));
    try {
      await db.patchPurchaseEvidence(entryId, fields);
      await invalidateBooks();
      toast.success("Evidence saved");
    } catch (error) {
      setRefusal(formMessage(error));
    } finally {
      setBusy(false);
    }
  };
  return (
    <form
      noValidate
      aria-label="Purchase evidence"
      className="flex flex-col gap-3"
      onSubmit={(event) => {
        event.preventDefault();
        void save();
      }}
    >
      <label className="flex items-center gap-2 text-sm">
        <Switch checked={draft.informalSeller} onCheckedChange={(informalSeller: boolean) => setDraft({ ...draft, informalSeller })} aria-label="Informal seller" />
        Informal seller (no eTIMS invoice)
      </label>
      <div className="grid gap-3 sm:grid-cols-3">
        {(draft.informalSeller ? BII_DATES.map(([key, label]) => [key, label, "date"] as const) : TEXTS).map(([key, label, type]) => (
          <Labelled key={key} id={`evidence-${key}`} label={label}>
            {type === "date" ? (
              <EvidenceDate id={`evidence-${key}`} value={(draft[key] as string | null) ?? ""} onChange={(value) => setDraft({ ...draft, [key]: value })} />
            ) : (
              <Input id={`evidence-${key}`} maxLength={4096} value={(draft[key] as string | null) ?? ""} onChange={(event) => setDraft({ ...draft, [key]: event.target.value })} />
            )}
          </Labelled>
        ))}
      </div>
      <Refusal message={refusal} />
      <Button type="submit" size="sm" variant="outline" className="self-end" disabled={busy}>
        Save evidence
      </Button>
    </form>
  );
}

export function EvidenceCard({ entryId, contactId }: { entryId: string; contactId: string }) {
  const frame = useFrame();
  const rows = useQuery({
    queryKey: ["db", "listPurchaseEvidence"],
    queryFn: async () => ((await db.listPurchaseEvidence()) ?? []) as PurchaseEvidence[],
    enabled: frame.offers("listPurchaseEvidence"),
  });
  const suppliers = useQuery(suppliersQuery);
  if (!frame.offers("patchPurchaseEvidence") || !rows.isSuccess || suppliers.isPending) return null;
  const saved = rows.data.find((row) => row.entryId === entryId);
  const supplier = suppliers.data?.find((contact) => contact.id === contactId);
  const supplierPin = supplier?.taxId ?? null;
  return (
    <Card>
      <CardHeader className="flex flex-row flex-wrap items-center justify-between gap-2">
        <CardTitle>Purchase evidence</CardTitle>
        {!saved?.invoiceRef && <AskSupplierForEtims phone={supplier?.phone ?? null} />}
      </CardHeader>
      <CardContent>
        <EvidenceForm key={entryId} entryId={entryId} saved={saved} supplierPin={supplierPin} />
      </CardContent>
    </Card>
  );
}
