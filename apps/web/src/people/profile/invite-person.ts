// Inviting a person from their profile. The books record the address the
// invitation went to (the login signing in with it takes up this record); the
// team's invitation, with the Employee role, is what mails the link and lets
// the person in. Device books have no team to invite to.
import { db } from "@/engine/client";
import { activeBusiness } from "@/device/businesses";
import { cloudApi } from "@/online/cloud-api";
import { guarded } from "@/signin/step-up";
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

export async function invitePerson(employeeId: string, email: string): Promise<InviteSent> {
  await db.inviteEmployee({ employeeId, email });
  const business = activeBusiness();
  if (business.mode !== "cloud" || typeof business.bookId !== "string") {
    return { title: WORDS.invited(email), description: WORDS.inviteOnDevice };
  }
  const bookId = business.bookId;
  try {
    await guarded(() => cloudApi.invite(bookId, { email, role: EMPLOYEE_ROLE }));
  } catch (error) {
    throw new TeamInviteFailed(error);
  }
  return { title: WORDS.inviteSent(email), description: WORDS.inviteLasts };
}
