// The leads tab: the firm's place in the partner programme, and the leads
// the programme offers it, read again every five minutes.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Link } from "@tanstack/react-router";
import { Badge, Button, Card, CardContent, CardDescription, CardHeader, CardTitle, EmptyState, Skeleton, buttonClass } from "@/kit";
import { reportError, toast } from "@/notify/notify";
import { FirmDialog } from "./firm-dialog";
import { partnerQuery } from "./partner-query";
import { LEAD_BADGES, clientsOnTavoro, nextTierText, sortLeads } from "./partner-rules";
import { TierBadge } from "./parts";
import { partnersApi, type Lead, type Partner } from "./partners-api";

export const LEADS_EVERY_MS = 300_000;
export const TIERS_NOTE = "Tiers describe a firm's standing in Tavoro's partner programme. They are not a KRA status.";

const when = (text: string | null) => {
  const ms = text ? Date.parse(text) : NaN;
  return Number.isNaN(ms) ? "" : new Intl.DateTimeFormat("en-KE", { day: "numeric", month: "short", hour: "numeric", minute: "2-digit" }).format(new Date(ms));
};

export function SignInPrompt({ text }: { text: string }) {
  return (
    <EmptyState
      bordered
      title={text}
      action={
        <Link to="/signin" className={buttonClass("default")}>
          Sign in
        </Link>
      }
    />
  );
}

function PartnerCard({ userId, partner }: { userId: string; partner: Partner | null }) {
  if (!partner) {
    return (
      <Card>
        <CardHeader>
          <CardTitle>Join the partner programme</CardTitle>
          <CardDescription>List your firm to receive leads from businesses that use Tavoro, and show your tier to clients.</CardDescription>
        </CardHeader>
        <CardContent>
          <FirmDialog userId={userId} partner={null} trigger={<Button>Join</Button>} />
        </CardContent>
      </Card>
    );
  }
  return (
    <Card>
      <CardHeader>
        <CardTitle className="flex flex-wrap items-center gap-2">
          {partner.firm} <TierBadge partner={partner} />
        </CardTitle>
        <CardDescription>{clientsOnTavoro(partner.clients)}</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-3 text-sm">
        <p>{nextTierText(partner)}</p>
        <p className="text-muted-foreground">{TIERS_NOTE}</p>
        <div>
          <FirmDialog key={JSON.stringify(partner)} userId={userId} partner={partner} trigger={<Button variant="outline">Change firm details</Button>} />
        </div>
      </CardContent>
    </Card>
  );
}

function LeadCard({ lead, onAnswer }: { lead: Lead; onAnswer: (lead: Lead, accept: boolean) => void }) {
  return (
    <li className="rounded-lg border p-4 text-sm" data-lead={lead.offerId}>
      <div className="flex flex-wrap items-center justify-between gap-2">
        <span className="font-medium">{lead.location}</span>
        <Badge variant={lead.state === "open" ? "info" : lead.state === "accepted" ? "success" : "outline"}>{LEAD_BADGES[lead.state]}</Badge>
      </div>
      <p className="mt-1 text-xs text-muted-foreground">
        {`Asked ${when(lead.askedAt)}`}
        {lead.state === "open" && lead.answerBy ? ` · Answer by ${when(lead.answerBy)}` : ""}
      </p>
      <dl className="mt-3 grid gap-2 sm:grid-cols-3">
        <div>
          <dt className="text-xs text-muted-foreground">Wants help with</dt>
          <dd>{lead.wants.join(", ")}</dd>
        </div>
        <div>
          <dt className="text-xs text-muted-foreground">Size</dt>
          <dd>{lead.size}</dd>
        </div>
        <div>
          <dt className="text-xs text-muted-foreground">Their note</dt>
          <dd className="whitespace-pre-wrap break-words">{lead.note}</dd>
        </div>
        {lead.state === "accepted" && lead.contact && (
          <div className="sm:col-span-3">
            <dt className="text-xs text-muted-foreground">Contact</dt>
            <dd className="flex flex-wrap gap-x-3">
              <span>{lead.contact.name}</span>
              <span>{lead.contact.business}</span>
              {lead.contact.phone && <a className="underline" href={`tel:${lead.contact.phone.replace(/[^+\d]/g, "")}`}>{lead.contact.phone}</a>}
              {lead.contact.email && <a className="underline" href={`mailto:${lead.contact.email}`}>{lead.contact.email}</a>}
            </dd>
          </div>
        )}
      </dl>
      {lead.state === "open" && (
        <div className="mt-3 flex gap-2">
          <Button size="sm" onClick={() => onAnswer(lead, true)}>
            Accept
          </Button>
          <Button size="sm" variant="outline" onClick={() => onAnswer(lead, false)}>
            Decline
          </Button>
        </div>
      )}
    </li>
  );
}

export function LeadsTab({ userId }: { userId: string | null }) {
  const queryClient = useQueryClient();
  const me = useQuery({ ...partnerQuery(userId ?? ""), enabled: userId !== null });
  const joined = !!me.data?.partner;
  const leads = useQuery({
    queryKey: ["practice", "leads", userId ?? ""],
    queryFn: () => partnersApi.leads(),
    enabled: userId !== null && joined,
    refetchInterval: LEADS_EVERY_MS,
    retry: false,
  });
  if (userId === null) return <SignInPrompt text="Sign in to join the partner programme and receive leads." />;
  if (me.isPending) return <Skeleton className="h-40 w-full" />;
  if (me.isError) {
    return (
      <div>
        <Button variant="outline" onClick={() => void me.refetch()}>
          Try again
        </Button>
      </div>
    );
  }

  const answer = async (lead: Lead, accept: boolean) => {
    try {
      await (accept ? partnersApi.acceptLead(lead.offerId) : partnersApi.declineLead(lead.offerId));
      toast.success(accept ? "Lead accepted" : "Lead declined");
    } catch (error) {
      reportError(error, { source: "operation", operation: "save" });
    }
    await queryClient.invalidateQueries({ queryKey: ["practice", "leads", userId] });
  };

  let list;
  if (!joined) list = <p className="text-sm text-muted-foreground">Join the partner programme to receive leads.</p>;
  else if (leads.isPending) list = <Skeleton className="h-24 w-full" />;
  else if ((leads.data ?? []).length === 0) list = <p className="text-sm text-muted-foreground">No leads right now.</p>;
  else
    list = (
      <ul className="flex flex-col gap-3">
        {sortLeads(leads.data ?? []).map((lead) => (
          <LeadCard key={lead.offerId} lead={lead} onAnswer={(each, accept) => void answer(each, accept)} />
        ))}
      </ul>
    );

  return (
    <div className="flex flex-col gap-4">
      <PartnerCard userId={userId} partner={me.data?.partner ?? null} />
      {list}
    </div>
  );
}
