// Inviting a person from their profile. The books record the address the
// invitation went to (the login signing in with it takes up this record); the
// team's invitation, with the Employee role, is what mails the link and lets
// the person in. Device books have no team to invite to.
import { db } from "@/engine/client";
import { activeBusiness } from "@/device/businesses";
import { record } from "@/base/json-answer";
import { cloudApi } from "@/online/cloud-api";
import { cloudMessage } from "@/online/cloud-errors";
import { bookContext } from "@/page/book-context";
import { guarded, isStepUpCancelled } from "@/signin/step-up";
import { WORDS } from "../people-words";

export const EMPLOYEE_ROLE = "Employee";

export interface InviteSent {
  title: string;
  description: string;
}

/** The team's invitation failed after the books recorded theirs: the form shows the cloud's reason. */
export class TeamInviteFailed extends Error {
  constructor(readonly reason: unknown) {
    super("team invitation failed");
  }
}

function cloudBookId(): string | null {
  if (!bookContext().isCloud) return null;
  const business = activeBusiness();
  return business.mode === "cloud" && typeof business.bookId === "string" ? business.bookId : null;
}

/** Whether an invitation goes out as mail: only cloud books have a team to join. */
export function invitationsSent(): boolean {
  return cloudBookId() !== null;
}

/** What the person reads of a failed team call; null when they closed the step-up themselves. */
export function teamFailureMessage(failure: TeamInviteFailed): string | null {
  return isStepUpCancelled(failure.reason) ? null : cloudMessage(failure.reason);
}

export async function invitePerson(employeeId: string, email: string): Promise<InviteSent> {
  await db.inviteEmployee({ employeeId, email });
  const bookId = cloudBookId();
  if (bookId === null) return { title: WORDS.invited(email), description: `${WORDS.nothingSent} ${WORDS.inviteOnDevice}` };
  try {
    await guarded(() => cloudApi.invite(bookId, { email, role: EMPLOYEE_ROLE }));
  } catch (error) {
    // No mail went: the books forget the address again, so nothing says it was sent.
    await db.withdrawEmployeeInvite({ id: employeeId, note: "" }).catch(() => undefined);
    throw new TeamInviteFailed(error);
  }
  return { title: WORDS.inviteSent(email), description: WORDS.inviteLasts };
}

/**
 * Withdraws the invitation both ways: the books forget the address, so no login
 * takes up the record through it, and the team's invitations still waiting for
 * that address are withdrawn, so the link in the mail no longer lets anyone in.
 */
export async function withdrawInvitation(employeeId: string, note: string): Promise<string> {
  const email = String(await db.withdrawEmployeeInvite({ id: employeeId, note }));
  const bookId = cloudBookId();
  if (bookId === null) return email;
  try {
    await guarded(async () => {
      let cursor: string | undefined;
      do {
        const page = await cloudApi.invites(bookId, cursor);
        for (const raw of page.items) {
          const invite = record(raw);
          const pending = (invite.status ?? "pending") === "pending";
          if (pending && String(invite.email ?? "").toLowerCase() === email.toLowerCase()) {
            await cloudApi.revokeInvite(bookId, String(invite._id ?? invite.id));
          }
        }
        cursor = page.nextCursor;
      } while (cursor);
    });
  } catch (error) {
    throw new TeamInviteFailed(error);
  }
  return email;
}
