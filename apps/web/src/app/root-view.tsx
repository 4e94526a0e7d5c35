// The root view: decides from the book's status whether the matched route shows
// inside the application frame, alone, or gives way to a status screen; and, while
// the books are open here, answers other windows asking for them.
import { useEffect, useMemo } from "react";
import { useQuery } from "@tanstack/react-query";
import { Outlet, useRouterState } from "@tanstack/react-router";
import { AppLayout } from "@/app/app-layout";
import { LeaveGuard } from "@/page/leave-question";
import { bookContext, useWindowMoved } from "@/page/book-context";
import { rootViewFor } from "@/app/guard";
import { isPublicPath } from "@/page/paths";
import { PendingScreen } from "@/app/pending-screen";
import { StandaloneContext } from "@/page/standalone";
import { statusQuery } from "@/page/status";
import { CloudOpenScreen, DamagedScreen, LockedScreen, MovedScreen } from "@/app/status-screens";
import { consentCountryPack } from "@/base/telemetry";
import { TillHoldPrompt } from "@/till/pins/till-hold-prompt";

export function RootView() {
  const location = useRouterState({ select: (s) => s.location });
  const moved = useWindowMoved();
  const { isCloud } = bookContext();
  // A public path needs no book, so it never reads the status.
  const status = useQuery({ ...statusQuery, enabled: !isPublicPath(location.pathname) });
  const data = status.data;
  const open = !!data && data.ready && !data.lockedByOtherTab && !data.error;

  useEffect(() => (open ? bookContext().listenForTakeover() : undefined), [open]);
  const packId = data?.company?.packId;
  useEffect(() => {
    if (packId) consentCountryPack(packId);
  }, [packId]);

  const damageMessage = data?.error;
  const damageCode = data?.code;
  const damage = useMemo(
    () => (damageMessage ? { message: damageMessage, code: damageCode ?? "BOOKS_DAMAGED" } : null),
    [damageMessage, damageCode],
  );

  const view = rootViewFor({
    path: location.pathname,
    search: location.search as Record<string, unknown>,
    status: data,
    statusFailed: status.isError,
    isCloud,
    moved,
  });
  return (
    <>
      {open && !isCloud && <TillHoldPrompt />}
      <View view={view} status={status} damage={damage} />
    </>
  );
}

interface ViewProps {
  view: ReturnType<typeof rootViewFor>;
  status: { error: unknown; refetch: () => unknown };
  damage: { message: string; code: string } | null;
}

function View({ view, status, damage }: ViewProps) {
  switch (view) {
    case "route":
      return (
        <>
          <Outlet />
          <LeaveGuard />
        </>
      );
    case "standalone":
      return (
        <StandaloneContext.Provider value={true}>
          <Outlet />
          <LeaveGuard />
        </StandaloneContext.Provider>
      );
    case "moved":
      return <MovedScreen />;
    case "cloud-open":
      return <CloudOpenScreen error={status.error} retry={() => void status.refetch()} />;
    case "damaged":
      return <DamagedScreen error={damage} />;
    case "locked":
      return <LockedScreen />;
    case "frame":
      return (
        <AppLayout>
          <Outlet />
          <LeaveGuard />
        </AppLayout>
      );
    case "pending":
      return <PendingScreen />;
  }
}
