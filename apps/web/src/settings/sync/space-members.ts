// The space's members as the engine judges a peer's approval step or a task's
// OK by: each active member of the team the team screens list, with the
// grants of their role. Books on a device have no team (one person, the
// device owner, whom the engine knows without a list), so their list is
// empty; a list that cannot be read is none, and the engine keeps to the
// owner and the list it took last.
import { openCloudBookId } from "@/device/businesses";
import { allPages, cloudApi } from "@/online/cloud-api";
import { grantsOf, readMember, readRole, type Member, type Role } from "@/settings/team/team-rules";

export interface SpaceMember {
  id: string;
  role: string | null;
  grants: string[];
}

// The engine's bounds on the list; a member past them is left out (known to
// no one), since one unreadable member would refuse the whole set.
const MAX_MEMBERS = 10_000;
const MAX_GRANTS = 256;
const MAX_TEXT = 128;
const fits = (text: string) => text !== "" && text.length <= MAX_TEXT;

/** The members as the engine takes them: active ones, each with their role's grants. */
export function spaceMembersOf(members: Member[], roles: Role[]): SpaceMember[] {
  return members
    .filter((member) => member.status === "active" && fits(member.userId) && (member.role === "" || fits(member.role)))
    .map((member) => ({ id: member.userId, role: member.role || null, grants: grantsOf(member.role, roles).filter(fits) }))
    .filter((member) => member.grants.length <= MAX_GRANTS)
    .slice(0, MAX_MEMBERS);
}

export interface MemberSource {
  members(bookId: string, cursor?: string): Promise<{ items: unknown[]; nextCursor?: string }>;
  roles(bookId: string): Promise<unknown[]>;
}

/** The open book's members, or undefined when they cannot be read. */
export async function readSpaceMembers(
  bookId: string | null = openCloudBookId(),
  source: MemberSource = cloudApi,
): Promise<SpaceMember[] | undefined> {
  if (bookId === null) return [];
  try {
    const [members, roles] = await Promise.all([
      allPages((cursor) => source.members(bookId, cursor), readMember),
      source.roles(bookId).then((raw) => raw.map(readRole)),
    ]);
    return spaceMembersOf(members, roles);
  } catch {
    return undefined;
  }
}

