// The till's route: full screen it stands outside the application's frame, so on a
// cloud book it runs the idle sign-out that the frame otherwise runs.
import { useSearch } from "@tanstack/react-router";
import { useIdleLock } from "@/frame/use-idle-lock";
import { bookContext } from "@/page/book-context";
import { TillScreen } from "@/till/sale/till-screen";

export function TillRoute() {
  const { full } = useSearch({ strict: false }) as { full?: boolean };
  return (
    <>
      {full && bookContext().isCloud && <IdleSignOut />}
      <TillScreen />
    </>
  );
}

function IdleSignOut() {
  useIdleLock(true);
  return null;
}
