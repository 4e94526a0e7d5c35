// /settings/rewards: joining the referral programme, then the member's link,
// the businesses they brought and what they were paid.
import { useMemo, useState } from "react";
import { useInfiniteQuery, useQuery } from "@tanstack/react-query";
import { Link, useSearch } from "@tanstack/react-router";
import { Badge, Button, Card, CardContent, CardDescription, CardHeader, CardTitle, EmptyState, Eyebrow, Skeleton, buttonClass } from "@/kit";
import { SignInMethods } from "@/signin/methods";
import { useSession } from "@/signin/session";
import { StepUpDialog } from "@/signin/step-up-dialog";
import { ClientDialog } from "./client-dialog";
import { EnrolDialog } from "./enrol-dialog";
import { LINK_CARD_ID, LinkCard } from "./link-card";
import {
  fetchStatement,
  rewardsAccessQuery,
  rewardsCode,
  rewardsMessage,
  rewardsProfileQuery,
  rewardsSettingsQuery,
  retryRewards,
  STATEMENT_KEY,
  type RewardsProfile,
} from "@/rewards-common/rewards-api";
import { RewardsShell } from "./rewards-shell";
import { nextPayoutDate, ordinal, readTerms, TRACK_LABELS, type RewardsTerms } from "./rules";
import { partnerRateLine } from "./statement-docs";
import { BusinessesSection, CohortsSection, kes, PayoutsSection, TotalsTiles } from "./statement-sections";

const TITLE = "Rewards";
const DESCRIPTION = "Your link, the businesses you brought and your payouts";

function Placeholders() {
  return (
    <div className="flex flex-col gap-4" aria-busy="true">
      <div className="grid gap-4 sm:grid-cols-3">
        <Skeleton className="h-24" />
        <Skeleton className="h-24" />
        <Skeleton className="h-24" />
      </div>
      <Skeleton className="h-48" />
    </div>
  );
}

function termsOf(values: Record<string, unknown> | undefined): RewardsTerms | null {
  if (!values) return null;
  try {
    return readTerms(values);
  } catch {
    return null;
  }
}

function Enrolled({ profile, terms }: { profile: RewardsProfile; terms: RewardsTerms }) {
  const [registering, setRegistering] = useState(false);
  const statement = useInfiniteQuery({
    queryKey: STATEMENT_KEY,
    queryFn: ({ pageParam }) => fetchStatement(pageParam),
    initialPageParam: null as string | null,
    getNextPageParam: (page) => (page.hasMore && page.cursor ? page.cursor : undefined),
    staleTime: 60_000,
    retry: retryRewards,
    meta: { inlineError: true },
  });
  const nextPayout = nextPayoutDate(terms.payoutDay, terms.cutoffDay, new Date());
  const code = profile.codes[0];
  const firstPage = statement.data?.pages[0];
  const referrals = useMemo(() => statement.data?.pages.flatMap((page) => page.referrals) ?? [], [statement.data]);
  const partner = profile.track === "partner" || profile.track === "dealer";
  const shareLink = code ? () => document.getElementById(LINK_CARD_ID)?.scrollIntoView({ behavior: "smooth" }) : undefined;

  return (
    <>
      {statement.isPending ? (
        <Skeleton className="h-24" />
      ) : firstPage ? (
        <TotalsTiles
          totals={firstPage.totals}
          cashEligible={profile.cashEligible}
          debt={profile.debt}
          nextPayout={nextPayout}
          payoutMin={terms.payoutMin}
        />
      ) : null}
      {code && <LinkCard code={code} track={profile.track} firstName={profile.firstName} />}
      {statement.isError ? (
        <EmptyState
          bordered
          title={rewardsMessage(statement.error)}
          action={<Button onClick={() => void statement.refetch()}>Try again</Button>}
        />
      ) : firstPage ? (
        <>
          {partner && (
            <CohortsSection
              cohorts={firstPage.totals.cohorts}
              rateLine={partnerRateLine(terms.partnerRate, terms.partnerMonths)}
              onRegister={() => setRegistering(true)}
            />
          )}
          <BusinessesSection
            referrals={referrals}
            stages={firstPage.totals.stages}
            cashEligible={profile.cashEligible}
            hasMore={statement.hasNextPage}
            loadingMore={statement.isFetchingNextPage}
            onMore={() => void statement.fetchNextPage()}
            onShare={shareLink}
          />
          {profile.cashEligible && (
            <PayoutsSection payouts={firstPage.payouts} notice={firstPage.notice} nextPayout={nextPayout} />
          )}
        </>
      ) : (
        <Skeleton className="h-48" />
      )}
      <p className="flex items-center gap-2 text-sm text-muted-foreground">
        <Badge variant="outline">{TRACK_LABELS[profile.track] ?? profile.track}</Badge>
        {profile.town}
      </p>
      {registering && <ClientDialog onClose={() => setRegistering(false)} />}
    </>
  );
}

function JoinCard({ terms, onJoin }: { terms: RewardsTerms; onJoin: () => void }) {
  return (
    <Card>
      <CardHeader>
        <Eyebrow>Rewards</Eyebrow>
        <CardTitle className="text-xl">Earn for every business you bring</CardTitle>
        <CardDescription>
          {`From ${kes(terms.smallestReward * 100)} per paying business, paid to your M-PESA on the ${ordinal(terms.payoutDay)}.`}
        </CardDescription>
      </CardHeader>
      <CardContent>
        <Button onClick={onJoin}>Get my link</Button>
      </CardContent>
    </Card>
  );
}

export function RewardsPage() {
  const search = useSearch({ strict: false }) as { join?: unknown };
  const joinAsked = search.join === true || search.join === "1" || search.join === 1;
  const [enrolling, setEnrolling] = useState(joinAsked);
  const { session, loading } = useSession();
  const signedIn = session !== null;
  const profile = useQuery({ ...rewardsProfileQuery, enabled: signedIn });
  const settings = useQuery({ ...rewardsSettingsQuery, enabled: signedIn });
  const access = useQuery({ ...rewardsAccessQuery, enabled: signedIn });
  const terms = termsOf(settings.data?.values);
  const founder = access.data?.founder === true;
  // Only a signed-in person the programme does not know yet is offered to join,
  // and never a founder, so that waits for the access call to answer.
  const notJoined = signedIn && profile.isError && rewardsCode(profile.error) === "REWARDS_REFERRER_REQUIRED" && terms !== null;
  const mayJoin = notJoined && !access.isPending && !founder;

  const actions = founder ? (
    <Link to="/settings/rewards/guardrails" className={buttonClass("outline", "sm")}>
      Rewards guardrails
    </Link>
  ) : undefined;

  let body;
  if (loading || (signedIn && (profile.isPending || settings.isPending))) {
    body = <Placeholders />;
  } else if (!signedIn) {
    body = (
      <Card>
        <CardHeader>
          <CardTitle>Sign in to see your Rewards</CardTitle>
        </CardHeader>
        <CardContent>
          <SignInMethods callback={joinAsked ? "/settings/rewards?join=1" : "/settings/rewards"} />
        </CardContent>
      </Card>
    );
  } else if (notJoined) {
    body = access.isPending ? <Placeholders /> : mayJoin ? <JoinCard terms={terms} onJoin={() => setEnrolling(true)} /> : null;
  } else if (profile.data && terms) {
    body = <Enrolled profile={profile.data} terms={terms} />;
  } else {
    const failure = profile.error ?? settings.error;
    body = (
      <EmptyState
        bordered
        title={failure ? rewardsMessage(failure) : rewardsMessage(null)}
        action={
          <Button
            onClick={() => {
              void profile.refetch();
              void settings.refetch();
            }}
          >
            Try again
          </Button>
        }
      />
    );
  }

  return (
    <RewardsShell title={TITLE} description={DESCRIPTION} actions={actions}>
      {body}
      {enrolling && mayJoin && <EnrolDialog terms={terms} defaultName={session.user.name} onClose={() => setEnrolling(false)} />}
      <StepUpDialog />
    </RewardsShell>
  );
}
