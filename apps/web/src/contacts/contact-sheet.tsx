// One contact: its record as the engine keeps it, what it owes or is owed, editing it,
// its payment terms and, for a supplier, how it is paid. Statements are links to their
// own screens.
import { Link } from "@tanstack/react-router";
import type { ReactNode } from "react";
import { useState } from "react";
import { Badge, buttonClass, Sheet, SheetContent, SheetDescription, SheetTitle, useLinkShown, type MoneyFormatter } from "@/kit";
import { Button } from "@/kit/ui/button";
import { ContactDialog, KIND_LABELS, servesSide, useTaxIdLabel } from "@/parties";
import type { ContactRow } from "./contacts-rules";
import { PaymentDetailsForm } from "./payment-details-form";
import { TermsForm } from "./terms-form";
import { LinkedText } from "@/notify/screen-links";

export interface ContactSheetProps {
  row: ContactRow;
  money: MoneyFormatter;
  offers: (method: string) => boolean;
  /** The payment runs module is off: payment details wait for it. */
  paymentRunsOff: boolean;
  onClose: () => void;
}

function Detail({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="flex justify-between gap-4 border-b py-2 text-sm last:border-b-0">
      <dt className="text-muted-foreground">{label}</dt>
      <dd className="min-w-0 text-right break-words">{children}</dd>
    </div>
  );
}

function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section aria-label={title} className="flex flex-col gap-3 rounded-lg border p-4">
      <h3 className="text-sm font-semibold">{title}</h3>
      {children}
    </section>
  );
}

export function ContactSheet({ row, money, offers, paymentRunsOff, onClose }: ContactSheetProps) {
  const [editing, setEditing] = useState(false);
  const taxIdLabel = useTaxIdLabel();
  const shows = useLinkShown();
  const canEdit = offers("upsertContact");
  const customer = servesSide(row, "customer");
  const supplier = servesSide(row, "supplier");
  const none = <span className="text-muted-foreground">Not given</span>;
  const customerStatement = `/invoices/statements/${row.id}`;
  const supplierStatement = `/bills/suppliers/${row.id}`;

  return (
    <Sheet open onOpenChange={(open) => !open && !editing && onClose()}>
      <SheetContent className="w-full overflow-y-auto p-6 sm:max-w-lg">
        <SheetTitle className="pr-8 break-words">{row.name}</SheetTitle>
        <SheetDescription className="flex flex-wrap items-center gap-2">
          <span>{KIND_LABELS[row.kind]}</span>
          {row.origin === "import" && <Badge variant="outline">Imported</Badge>}
          {row.foreign && (
            <Badge variant="outline" help="Someone else on your team added or last changed this contact.">
              Changed by someone else
            </Badge>
          )}
        </SheetDescription>
        <div className="flex flex-wrap gap-2">
          {canEdit && (
            <Button size="sm" onClick={() => setEditing(true)}>
              Edit
            </Button>
          )}
          {customer && shows(customerStatement) && (
            <Link to={customerStatement as never} className={buttonClass("outline", "sm")}>
              Customer statement
            </Link>
          )}
          {supplier && shows(supplierStatement) && (
            <Link to={supplierStatement as never} className={buttonClass("outline", "sm")}>
              Supplier statement
            </Link>
          )}
        </div>
        <dl aria-label="Details">
          <Detail label="Phone">{row.phone ?? none}</Detail>
          <Detail label="Email">{row.email ?? none}</Detail>
          <Detail label={taxIdLabel}>{row.taxId ?? none}</Detail>
          {customer && row.owesYou !== null && <Detail label="Owes you">{money(row.owesYou)}</Detail>}
          {customer && !!row.credit && <Detail label="Paid, not yet set against an invoice">{money(row.credit)}</Detail>}
          {supplier && row.youOwe !== null && <Detail label="You owe">{money(row.youOwe)}</Detail>}
        </dl>
        <Section title="Terms">
          <TermsForm key={`${row.id}-${row.paymentTermsDays}`} contact={row} supplierTerms={offers("setSupplierTerms")} canEdit={(supplier && offers("setSupplierTerms")) || canEdit} />
        </Section>
        {supplier && (
          <Section title="Payment details">
            {/* The details are read with the module off too, but only kept while it is on. */}
            {!paymentRunsOff && offers("supplierPaymentDetails") ? (
              <PaymentDetailsForm contact={row} canEdit={offers("saveSupplierPaymentDetails")} />
            ) : (
              <p className="text-sm text-muted-foreground">
                <LinkedText>{paymentRunsOff ? "Switch on Payment runs in Settings → Features to keep how this supplier is paid." : "You don't have access to payment details."}</LinkedText>
              </p>
            )}
          </Section>
        )}
        {editing && <ContactDialog contact={row} onClose={() => setEditing(false)} />}
      </SheetContent>
    </Sheet>
  );
}
