// "For developers": a switch per business, and once it is on in cloud books
// the keys, webhooks, request confirmation and practice books the user may
// manage, and the blocks installed in the books.
import { useQuery } from "@tanstack/react-query";
import { Card, CardAction, CardDescription, CardHeader, CardTitle, Switch, useOnline } from "@/kit";
import { StepUpDialog } from "@/signin/step-up-dialog";
import { SettingsFrame } from "../frame/settings-frame";
import { developerApi } from "@/developers/developer-api";
import { developerError } from "./developer-errors";
import { useDeveloperAccess, useDeveloperSwitch, type DeveloperAccess } from "@/developers/developer-access";
import { BlocksCard } from "./blocks-card";
import { KeysCard } from "./keys-card";
import { PracticeCard, practiceQueryKey } from "./practice-card";
import { RequestCard } from "./request-card";
import { WebhooksCard } from "./webhooks-card";

function switchRefusal(access: DeveloperAccess): string | null {
  if (access.cloud === null) return "Needs a cloud book";
  if (!access.loading && !access.isOwner) return "Only an owner can switch this on";
  return null;
}

function DeveloperCards({ access }: { access: DeveloperAccess }) {
  const cloud = access.cloud!;
  // The open book is a practice book when its organisation lists it as one.
  // Only Owners may read that list; until it has been read the book's kind is
  // unknown and no key is made, since a guess could give it the wrong prefix.
  const practice = useQuery({
    queryKey: practiceQueryKey(cloud.bookId),
    queryFn: () => developerApi.practiceBooks(cloud.bookId),
    enabled: access.isOwner,
  });
  const isPractice = practice.isSuccess ? practice.data.some((book) => book.bookId === cloud.bookId) : null;
  const practiceProblem = practice.isError ? developerError(practice.error) : null;
  const apiManage = access.grants.has("api.manage");
  const online = useOnline();
  return (
    <>
      {apiManage && (
        <KeysCard
          bookId={cloud.bookId}
          practice={isPractice}
          practiceProblem={practiceProblem}
          isOwner={access.isOwner}
          userId={access.userId}
          grants={access.grants}
        />
      )}
      {apiManage && <WebhooksCard bookId={cloud.bookId} serverUrl={cloud.serverUrl} />}
      {access.grants.has("ext.manage") && <RequestCard bookId={cloud.bookId} />}
      {access.isOwner && <PracticeCard bookId={cloud.bookId} />}
      <BlocksCard manage={access.grants.has("ext.manage") && online} />
    </>
  );
}

export function DevelopersPage() {
  const access = useDeveloperAccess();
  const [on, setOn] = useDeveloperSwitch(access.business.id);
  const refusal = switchRefusal(access);
  const shown = on && access.cloud !== null && !access.loading;
  return (
    <SettingsFrame title="For developers" description="Connect other software to your books">
      <Card>
        <CardHeader>
          <CardTitle id="developer-switch">For developers</CardTitle>
          <CardDescription>{refusal ?? "API keys, webhooks and practice books for the software you connect."}</CardDescription>
          <CardAction>
            <Switch
              aria-labelledby="developer-switch"
              checked={on && refusal === null}
              disabled={refusal !== null || access.loading}
              onCheckedChange={setOn}
            />
          </CardAction>
        </CardHeader>
      </Card>
      {shown && refusal === null && <DeveloperCards access={access} />}
      <StepUpDialog />
    </SettingsFrame>
  );
}
