// /supplier: a customer who wants eTIMS invoices sent this device here with
// their code; the supplier checks who asked and accepts with their KRA PIN and
// the M-PESA line that pays for the books.
import { useState } from "react";
import { queryOptions, useQuery } from "@tanstack/react-query";
import { Link, useNavigate } from "@tanstack/react-router";
import { statusQuery } from "@/page/status";
import { businessProfileQuery } from "@/books";
import { db } from "@/engine/client";
import { Button, Card, CardContent, CardDescription, CardHeader, CardTitle, EmptyState, FieldGroup, Skeleton, buttonClass, useAppForm } from "@/kit";
import { formMessage } from "@/notify/errors";
import { toast } from "@/notify/notify";
import { StepUpDialog } from "@/signin/step-up-dialog";
import { rewardsDeviceId } from "./device-id";
import { forgetReferral, readReferral } from "./referral-store";
import { acceptSupplierInvite, rewardsCall, rewardsMessage, toastRewardsFailure } from "@/rewards-common/rewards-api";
import { PlainRewardsShell } from "./rewards-shell";
import { normalisePhone } from "@/packs/phone";
import { normalisePin } from "./rules";
import {
  SUPPLIER_PHONE_MESSAGE,
  SUPPLIER_PIN_MESSAGE,
  supplierAcceptance,
  supplierHeading,
  supplierTitle,
  type SupplierSender,
} from "./supplier";

const ACCEPTED = "Accepted. Sign their invoices from Invoices.";

const senderQuery = (code: string) =>
  queryOptions({
    queryKey: ["rewards", "verify", code],
    queryFn: () => rewardsCall<SupplierSender>("/api/rewards/verify", { code }),
    staleTime: 3_600_000,
    retry: false,
    meta: { inlineError: true },
  });

function NoInvite() {
  return (
    <EmptyState
      bordered
      title="No invite on this device"
      action={
        <Link to="/" className={buttonClass()}>
          Go to your books
        </Link>
      }
    />
  );
}

interface Defaults {
  kraPin: string;
  payerPhone: string;
}

function AcceptForm({ code, defaults, businessName }: { code: string; defaults: Defaults; businessName: string | null }) {
  const navigate = useNavigate();
  const form = useAppForm({
    defaultValues: defaults,
    onSubmit: async ({ value }) => {
      let lineage: string;
      try {
        ({ lineage } = (await db.rewardsActivity()) as { lineage: string });
      } catch (error) {
        // The books refused (not set up, or not this member's to change): their own words.
        toast.error(formMessage(error));
        return;
      }
      try {
        const acceptance = supplierAcceptance(code, value, { lineage, businessName }, await rewardsDeviceId());
        if (acceptance === null) return;
        await acceptSupplierInvite(acceptance);
      } catch (error) {
        toastRewardsFailure(error);
        return;
      }
      forgetReferral();
      toast.success(ACCEPTED);
      await navigate({ to: "/" });
    },
  });
  return (
    <form.AppForm>
      <form.Form aria-label="Accept the invitation">
        <FieldGroup>
          <form.AppField
            name="kraPin"
            validators={{ onChange: ({ value }) => (normalisePin(value) ? undefined : SUPPLIER_PIN_MESSAGE) }}
          >
            {(field) => <field.TextField label="Your KRA PIN" autoComplete="off" maxLength={20} />}
          </form.AppField>
          <form.AppField
            name="payerPhone"
            validators={{ onChange: ({ value }) => (normalisePhone(value) ? undefined : SUPPLIER_PHONE_MESSAGE) }}
          >
            {(field) => <field.TextField label="M-PESA number" inputMode="tel" autoComplete="tel" />}
          </form.AppField>
        </FieldGroup>
        <div className="mt-4">
          <form.SubmitButton pendingLabel="Accepting…">Accept</form.SubmitButton>
        </div>
      </form.Form>
    </form.AppForm>
  );
}

function Invitation({ code, sender }: { code: string; sender: SupplierSender }) {
  const status = useQuery(statusQuery);
  const company = status.data?.company ?? null;
  const profile = useQuery({ ...businessProfileQuery, enabled: company !== null });
  const waiting = status.isPending || (company !== null && profile.isPending);
  const phone = (profile.data as { phone?: unknown } | undefined)?.phone;
  return (
    <Card>
      <CardHeader>
        <CardTitle>{supplierHeading(sender)}</CardTitle>
        {sender.disclosure && <CardDescription>{sender.disclosure}</CardDescription>}
      </CardHeader>
      <CardContent>
        {waiting ? (
          <Skeleton className="h-40" />
        ) : (
          <AcceptForm
            code={code}
            businessName={company?.name ?? null}
            defaults={{ kraPin: profile.data?.taxId ?? "", payerPhone: typeof phone === "string" ? phone : "" }}
          />
        )}
      </CardContent>
    </Card>
  );
}

export function SupplierInvitePage() {
  const [referral] = useState(() => {
    const stored = readReferral();
    return stored?.kind === "supplier" ? stored : null;
  });
  const sender = useQuery({ ...senderQuery(referral?.code ?? ""), enabled: referral !== null });
  const active = sender.data?.active === true;
  return (
    <PlainRewardsShell title={supplierTitle(sender.data)}>
      {referral === null ? (
        <NoInvite />
      ) : sender.isPending ? (
        <Skeleton className="h-48" />
      ) : sender.isError ? (
        <EmptyState
          bordered
          title={rewardsMessage(sender.error)}
          action={
            <Button onClick={() => void sender.refetch()}>Try again</Button>
          }
        />
      ) : active ? (
        <Invitation code={referral.code} sender={sender.data} />
      ) : (
        <NoInvite />
      )}
      <StepUpDialog />
    </PlainRewardsShell>
  );
}
