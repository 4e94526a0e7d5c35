// The team of cloud books: members, roles, and for Owners support access, the
// activity log and the sign-in rules. Everything here lives in the cloud-books
// service, not in the book. Device books have no team: they are offered the
// move to the cloud.
import { useQuery } from "@tanstack/react-query";
import { Link, useNavigate, useSearch } from "@tanstack/react-router";
import { useEffect, useState } from "react";
import { Skeleton } from "@/kit/ui/loading";
import { buttonClass } from "@/kit/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/kit/ui/card";
import { Tabs, type TabItem } from "@/kit/ui/controls";
import { cloudApi } from "@/online/cloud-api";
import { CloudRefusal } from "@/signin/cloud-refusal";
import { StepUpDialog } from "@/signin/step-up-dialog";
import { SettingsFrame } from "@/settings/frame/settings-frame";
import { ActivityTab } from "./activity-tab";
import { MembersTab } from "./members-tab";
import { RolesTab } from "./roles-tab";
import { SignInRulesTab } from "./sign-in-rules-tab";
import { SupportTab } from "./support-tab";
import { openCloudBookId, useInvitations, useMembers, useRoles, useTeamAccess } from "./team-data";
import { cloudCode } from "./team-rules";
import { LoadFailed } from "./load-failed";

const TITLE = "Team";
const DESCRIPTION = "Members, roles and support access";

function DeviceBooksCard() {
  const status = useQuery({
    queryKey: ["cloud", "status"],
    queryFn: () => cloudApi.status(),
    staleTime: 300_000,
    meta: { inlineError: true },
    retry: false,
  });
  const available = status.data?.enabled === true;
  return (
    <Card>
      <CardHeader>
        <CardTitle>Tavoro Cloud</CardTitle>
        <CardDescription>
          {available ? "Move these books to the cloud to invite people." : "These books are on this device, for one person."}
        </CardDescription>
      </CardHeader>
      {available && (
        <CardContent>
          <Link to="/settings/businesses" search={{ move: true } as never} className={buttonClass()}>
            Move to the cloud
          </Link>
        </CardContent>
      )}
    </Card>
  );
}

function CloudTeam({ bookId }: { bookId: string }) {
  const navigate = useNavigate();
  const search = useSearch({ strict: false }) as { invite?: unknown };
  const access = useTeamAccess(bookId);
  const members = useMembers(bookId);
  const roles = useRoles(bookId);
  const invitations = useInvitations(bookId, access.canManage);
  const inviteAsked = search.invite === true || search.invite === 1 || search.invite === "1" || search.invite === "true";
  const [inviteOpen, setInviteOpen] = useState(inviteAsked);
  const [tab, setTab] = useState<string | undefined>(undefined);

  useEffect(() => {
    // The flag opened the dialog; it leaves the address so a reload does not reopen it.
    if (inviteAsked) void navigate({ to: "/settings/team", search: {}, replace: true });
  }, [inviteAsked, navigate]);

  if (access.loading) return <Skeleton className="h-48 w-full" />;
  if (access.error) return <CloudRefusal code={cloudCode(access.error)} onRetry={access.retry} />;

  const list = members.data ?? [];
  const roleList = roles.data ?? [];
  const rolesContent = roles.error ? (
    <LoadFailed error={roles.error} onRetry={() => void roles.refetch()} />
  ) : (
    <RolesTab bookId={bookId} roles={roleList} members={list} invitations={invitations.data ?? []} canManage={access.canManage} />
  );
  const items: TabItem[] = [
    ...(access.canManage
      ? [
          {
            id: "members",
            label: "Members",
            content: (
              <MembersTab
                bookId={bookId}
                access={access}
                members={list}
                roles={roleList}
                inviteOpen={inviteOpen}
                setInviteOpen={setInviteOpen}
              />
            ),
          },
        ]
      : []),
    { id: "roles", label: "Roles", content: rolesContent },
    ...(access.isOwner
      ? [
          { id: "support", label: "Support access", content: <SupportTab bookId={bookId} /> },
          { id: "activity", label: "Activity", content: <ActivityTab bookId={bookId} /> },
          { id: "sign-in", label: "Sign-in rules", content: <SignInRulesTab bookId={bookId} /> },
        ]
      : []),
  ];
  const selected = items.some((item) => item.id === tab) ? tab : items[0]?.id;
  return <Tabs listLabel="Team" items={items} selectedId={selected} onSelect={setTab} />;
}

export function TeamPage() {
  const bookId = openCloudBookId();
  return (
    <SettingsFrame title={TITLE} description={DESCRIPTION}>
      {bookId ? <CloudTeam bookId={bookId} /> : <DeviceBooksCard />}
      <StepUpDialog />
    </SettingsFrame>
  );
}

export default TeamPage;
