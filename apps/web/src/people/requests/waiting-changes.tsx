// On a person's profile: the changes they asked for that wait for HR, with the way to
// the requests screen; nothing while none waits or the viewer may not read them.
import { useQuery } from "@tanstack/react-query";
import { Link } from "@tanstack/react-router";
import { Alert, AlertDescription, useLinkShown, useMethodsAllowed } from "@/kit";
import { waitingChangesQuery } from "./request-reads";
import { REQUEST_WORDS as WORDS } from "./request-words";

export function WaitingChanges({ employeeId }: { employeeId: string }) {
  const allowed = useMethodsAllowed("profileChangeRequests");
  const linkShown = useLinkShown();
  const waiting = useQuery({ ...waitingChangesQuery(employeeId), enabled: allowed });
  const count = waiting.data?.length ?? 0;
  if (!allowed || count === 0) return null;
  return (
    <Alert variant="info">
      <AlertDescription className="flex flex-wrap items-center gap-2">
        <span>{WORDS.waitingOnProfile(count)}</span>
        {linkShown("/people/requests") && (
          <Link to="/people/requests" className="font-medium underline underline-offset-2">
            {WORDS.review}
          </Link>
        )}
      </AlertDescription>
    </Alert>
  );
}
