// The frame of an open business: navigation from the gate, the header's actions,
// the banner slot, the search palette and quick-add sheet, the assistant's
// launcher, and the background runners, around the routed screen.
import { lazy, Suspense, useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useQuery } from "@tanstack/react-query";
import { useRouterState } from "@tanstack/react-router";
import { pageActionDeps } from "@/page/page-actions";
import { CLOUD_BACKUP_META } from "@/base/constants";
import { activeBusiness, activeBusinessId, businessStore } from "@/device/businesses";
import { BooksDialogsHost, type RegisterOpener } from "@/books/dialogs-host";
import { useOnline } from "@/kit/overlays/gate";
import { useTypedAhead } from "@/kit/overlays/typed-ahead";
import { BREAKPOINTS, useMinWidth } from "@/kit/use-min-width";
import { AppShell, type AppShellProps } from "./app-shell";
import { BACKUP_SECRET_META, useBackupNudge } from "@/page/backup-state";
import { AssistantLauncher, BackupBanner, BackupChip, BusinessSwitcher, DeviceCopyBanner, NewButton, SearchButton, ThemeMenu } from "./chrome";
import {
  registerEntryPoint,
  useEntryPoint,
  useFrameOverlays,
  type EntryPoints,
  type MoneyDirection,
} from "@/page/entry-points";
import { FrameExports } from "./frame-exports";
import { FrameProvider, useFrameFacts, type FrameData } from "@/page/frame-context";
import { parseJsonObject, useMetaValues } from "@/page/meta";
import { useHasEmployeeHome } from "@/page/employee-home";
import { approvalInboxQuery } from "@/page/shared-reads";
import { moduleOn } from "@/page/gate";
import { extListQuery } from "@/ext-common/reads";
import { extNavEntries } from "./ext-nav";
import { bottomItems, navSections } from "./nav";
import type { QuickAddAllowed } from "./quick-add";
import { startRunners, type RunnerBook, type RunnerTable } from "@/page/runners";
import { useIdleLock } from "./use-idle-lock";
import { CloudChip } from "./cloud-chip";
import { SyncChip } from "./sync-chip";

// The books' openers are the frame's entry points of the same names and shapes; the
// compiler cannot relate the two keyed types for a generic name.
const registerBooksOpener: RegisterOpener = (name, open) =>
  registerEntryPoint(name, open as EntryPoints[typeof name]);

const loadPalette = () => import("./search-palette");
const loadQuickAdd = () => import("./quick-add");
const SearchPalette = lazy(loadPalette);
const QuickAddSheet = lazy(loadQuickAdd);

const RUNNER_META_KEYS = [BACKUP_SECRET_META, CLOUD_BACKUP_META];

function isPaletteKey(event: KeyboardEvent): boolean {
  return (event.ctrlKey || event.metaKey) && !event.altKey && !event.shiftKey && event.key.toLowerCase() === "k";
}

// Protected books make cloud copies unless they were switched off; a book protected
// before its cloud copy settings existed has none, and is not switched off.
function cloudBackupsOn(secret: string | null | undefined, cloudBackup: string | null | undefined): boolean {
  return !!secret && parseJsonObject(cloudBackup)?.off !== true;
}

export function AppLayout({ children }: { children: ReactNode }) {
  const facts = useFrameFacts();
  const pathname = useRouterState({ select: (s) => s.location.pathname });
  const online = useOnline();
  // One switcher at a time, so its keys answer once: the sidebar's, or the header's on small screens.
  const wide = useMinWidth(BREAKPOINTS.md);
  const company = facts.status?.company ?? null;
  const hasCompany = !!company;
  const { nudge, lastAt: lastBackupAt, snooze } = useBackupNudge(facts);

  const [paletteOpen, setPaletteOpen] = useState(false);
  const [paletteLoaded, setPaletteLoaded] = useState(false);
  const [quickAddOpen, setQuickAddOpen] = useState(false);
  // Read by the key's listener, which two presses can reach before a render.
  const paletteShown = useRef(false);
  const typedAhead = useTypedAhead();
  const changePalette = useCallback(
    (open: boolean) => {
      if (open) typedAhead.start();
      else typedAhead.stop();
      paletteShown.current = open;
      setPaletteLoaded(true);
      setPaletteOpen(open);
    },
    [typedAhead],
  );
  const warmPalette = useCallback(() => {
    setPaletteLoaded(true);
    void loadPalette();
  }, []);
  const openPalette = useCallback(() => changePalette(true), [changePalette]);
  useEffect(() => {
    if (!hasCompany) return;
    const onKey = (event: KeyboardEvent) => {
      if (!isPaletteKey(event)) return;
      event.preventDefault();
      changePalette(!paletteShown.current);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [hasCompany, changePalette]);

  // Quick add: each choice by its method and its screen; the record sheet once it is plugged in.
  const recordMoney = useEntryPoint("recordMoney");
  const backupNow = useEntryPoint("backupNow");
  const askAssistant = useEntryPoint("askAssistant");
  const overlays = useFrameOverlays();
  const allowed: QuickAddAllowed = {
    record: facts.offers("recordMoney") && !!recordMoney,
    invoice: facts.offers("createInvoice") && facts.shows("/invoices/new"),
    import: facts.offers("importStatement") && facts.shows("/money/import"),
    stock: facts.offers("recordStockMove") && facts.shows("/stock"),
  };
  const anyQuickAdd = hasCompany && Object.values(allowed).some(Boolean);
  const openQuickAdd = useCallback(() => setQuickAddOpen(true), []);
  const openRecord = useMemo(
    () =>
      recordMoney && allowed.record
        ? (direction: MoneyDirection) => {
            setQuickAddOpen(false);
            recordMoney(direction);
          }
        : undefined,
    [recordMoney, allowed.record],
  );
  const frame: FrameData = useMemo(
    () => ({ ...facts, quick: { openRecord, openQuickAdd: anyQuickAdd ? openQuickAdd : undefined } }),
    [facts, openRecord, anyQuickAdd, openQuickAdd],
  );

  // Background runners, once per mount of a set-up book; cloud copies follow their setting.
  const runnerMeta = useMetaValues(RUNNER_META_KEYS, hasCompany && facts.offers("getMeta") && !facts.isCloud);
  const copiesOn = cloudBackupsOn(runnerMeta[BACKUP_SECRET_META], runnerMeta[CLOUD_BACKUP_META]);
  const recurringOn = facts.offers("runRecurring");
  const syncOffered = !facts.isCloud && facts.offers("syncInfo");
  const runnerBook = useRef<RunnerBook>({ isCloud: facts.isCloud, hasCompany, packId: facts.packId, cloudBackupsOn: false, recurringOn, syncActive: false });
  const runners = useRef<RunnerTable | null>(null);
  useEffect(() => {
    runnerBook.current = {
      isCloud: facts.isCloud,
      hasCompany,
      packId: facts.packId,
      cloudBackupsOn: copiesOn,
      recurringOn,
      // Device books only: the sync runner reads `syncInfo()` itself and stays off while they share with no space.
      syncActive: syncOffered,
    };
    runners.current?.refresh();
  }, [facts.isCloud, hasCompany, facts.packId, copiesOn, recurringOn, syncOffered]);
  useEffect(() => {
    if (!hasCompany) return;
    const table = startRunners(() => runnerBook.current);
    runners.current = table;
    return () => {
      runners.current = null;
      table.stop();
    };
  }, [hasCompany]);

  useIdleLock(facts.isCloud);

  // The business list keeps the book's name, pack and last backup.
  useEffect(() => {
    if (!company) return;
    const pending = businessStore.sync(activeBusinessId(), {
      name: company.name,
      packId: company.packId,
      ...(lastBackupAt === undefined ? {} : { lastBackupAt }),
    });
    if (pending) void pageActionDeps.renameOpenBook(pending).catch(() => {});
  }, [company, lastBackupAt]);

  const sidebarOpener = useRef<() => void>(() => {});
  const onSidebarControl = useCallback<NonNullable<AppShellProps["onSidebarControl"]>>((control) => {
    sidebarOpener.current = () => control.setOpen(true);
  }, []);

  // The inbox's count brings Approvals into the navigation while something waits.
  const inboxOn = hasCompany && facts.offers("approvalInboxRows");
  const inbox = useQuery({ ...approvalInboxQuery, enabled: inboxOn, meta: { inlineError: true } });
  const hasEmployeeHome = useHasEmployeeHome(facts);
  // Installs and switches refresh every book read, this list with them.
  const extOn = hasCompany && moduleOn(facts.gate, "extensions") && facts.offers("extManifest") && facts.offers("extList");
  const extList = useQuery({ ...extListQuery, enabled: extOn });
  const extEntries = useMemo(() => (extOn && extList.data ? extNavEntries(extList.data) : []), [extOn, extList.data]);
  const badges = {
    pendingStatementLines: facts.counts?.pendingStatementLines,
    overdueInvoices: facts.counts?.overdueInvoices,
    approvalInbox: inboxOn ? inbox.data?.length : undefined,
  };
  // Until the module switches are read the sidebar stays empty rather than flicker.
  const sections = !facts.modulesReady
    ? []
    : navSections({
        gate: facts.gate,
        pathname,
        packId: facts.packId,
        hasEmployeeHome,
        anyActivePolicy: false,
        anyRequest: false,
        extEntries,
        ...badges,
      });
  const bottom = bottomItems({
    gate: facts.gate,
    ...badges,
    openQuickAdd: frame.quick.openQuickAdd,
    openSidebar: () => sidebarOpener.current(),
  });

  const moved = activeBusiness().movedTo;
  let banner: ReactNode = null;
  if (moved) {
    const cloud = businessStore.list().find((record) => record.mode === "cloud" && record.bookId === moved);
    banner = <DeviceCopyBanner cloudId={cloud?.id ?? null} />;
  } else if (nudge?.banner && (nudge.kind !== "unsafe-storage" || !facts.isCloud)) {
    banner = <BackupBanner nudge={nudge} onLater={snooze} onBackUp={backupNow} />;
  }

  const companyName = company?.name ?? "";
  return (
    <FrameProvider value={frame}>
      <AppShell
        brand={<BusinessSwitcher company={companyName} />}
        brandCollapsed={<BusinessSwitcher company={companyName} compact />}
        sections={sections}
        bottomItems={bottom}
        header={wide ? null : <BusinessSwitcher company={companyName} />}
        headerActions={
          <>
            {facts.isCloud ? <CloudChip /> : <SyncChip />}
            {nudge && !facts.isCloud && <BackupChip nudge={nudge} />}
            {hasCompany && <SearchButton onOpen={openPalette} onWarm={warmPalette} />}
            {hasCompany && askAssistant && <AssistantLauncher onOpen={() => askAssistant()} />}
            {anyQuickAdd && <NewButton onOpen={openQuickAdd} offline={facts.isCloud && !online} />}
            <ThemeMenu />
          </>
        }
        banner={banner}
        onSidebarControl={onSidebarControl}
      >
        <FrameExports company={company}>{children}</FrameExports>
      </AppShell>
      {/* The record form and the close and opening balance dialogs plug their openers in here. */}
      <BooksDialogsHost register={registerBooksOpener} />
      {overlays.map(([id, Overlay]) => (
        <Overlay key={id} />
      ))}
      <Suspense fallback={null}>
        {paletteLoaded && <SearchPalette open={paletteOpen} onOpenChange={changePalette} takeTypedAhead={typedAhead.take} />}
        {quickAddOpen && (
          <QuickAddSheet open={quickAddOpen} onOpenChange={setQuickAddOpen} allowed={allowed} openRecord={openRecord} />
        )}
      </Suspense>
    </FrameProvider>
  );
}
