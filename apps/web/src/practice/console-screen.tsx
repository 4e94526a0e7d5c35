// The practice console: every client's month on one screen, with the partner
// programme's leads and the partner course beside it.
import { useMemo, useRef, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { useNavigate, useSearch } from "@tanstack/react-router";
import { useBookToday } from "@/page/book-today";
import { PageHeader } from "@/page/page-header";
import { useFrame } from "@/page/frame-context";
import { taxPackFunctions } from "@/workings/tax-pack";
import { vatLikeWorking } from "@/workings/vat-like";
import { Button, Tabs, cn, formatMonth, localeForPack } from "@/kit";
import { toast } from "@/notify/notify";
import { MAX_ZIP_READ_BYTES } from "@/kit/export/zip-read";
import { useClients } from "@/clients/clients";
import { ClientsTab } from "./clients-tab";
import { ClientSwitcher } from "@/clients/client-switcher";
import { CourseTab } from "./course-tab";
import { LeadsTab } from "./leads-tab";
import { NOT_A_PACK, OLDER_PACK, readPackFile } from "@/pack/pack-file";
import { PackDialog } from "./pack-dialog";
import { storePack } from "@/clients/pack-store";
import { RefreshIcon, TierBadge } from "./parts";
import { partnerQuery } from "./partner-query";
import { buildRow, consoleMonthEnd, vatFacts } from "./rows";
import type { PackClient } from "@/clients/client-list";
import { useSummaries } from "./use-summaries";

type Tab = "clients" | "leads" | "course";

async function addPackFrom(file: File): Promise<void> {
  const pack = file.size > MAX_ZIP_READ_BYTES ? null : readPackFile(new Uint8Array(await file.arrayBuffer()));
  if (!pack) {
    toast.error(NOT_A_PACK);
    return;
  }
  const outcome = storePack(pack);
  if (outcome === "older") toast.error(OLDER_PACK);
  else toast.success(outcome === "added" ? `${pack.name} added to your clients` : `${pack.name} updated from the newer pack`);
}

function AddPackButton() {
  const input = useRef<HTMLInputElement>(null);
  return (
    <>
      <Button variant="outline" onClick={() => input.current?.click()}>
        Add a client from a pack
      </Button>
      <input
        ref={input}
        type="file"
        accept=".zip,application/zip"
        className="hidden"
        data-slot="pack-file"
        onChange={(event) => {
          const file = event.target.files?.[0];
          event.target.value = "";
          if (file) void addPackFrom(file);
        }}
      />
    </>
  );
}

export function PracticeConsoleScreen() {
  const frame = useFrame();
  const today = useBookToday();
  const locale = localeForPack(frame.packId);
  const periodEnd = consoleMonthEnd(today);
  const search = useSearch({ strict: false }) as { tab?: Tab; client?: string };
  const navigate = useNavigate();
  const tab: Tab = search.tab ?? "clients";
  const list = useClients();
  const summaries = useSummaries(list.cloud, list.userId, periodEnd);
  const partner = useQuery({ ...partnerQuery(list.userId ?? ""), enabled: list.userId !== null });
  const [refreshing, setRefreshing] = useState(false);

  const { readOf } = summaries;
  const rows = useMemo(
    () =>
      list.clients.map((client) => {
        const read = readOf(client);
        const working = read && "summary" in read ? vatLikeWorking(vatFacts(read.summary), taxPackFunctions) : undefined;
        return buildRow(client, read, working, locale);
      }),
    [list.clients, readOf, locale],
  );
  const openPack = list.clients.find((client): client is PackClient => client.kind === "pack" && client.key === search.client) ?? null;
  const go = (next: { tab?: Tab; client?: string }) =>
    void navigate({ to: "/practice", search: { ...(next.tab && next.tab !== "clients" ? { tab: next.tab } : {}), ...(next.client ? { client: next.client } : {}) } as never });

  const refresh = async () => {
    setRefreshing(true);
    try {
      await list.refetch();
      summaries.refresh();
    } finally {
      setRefreshing(false);
    }
  };
  const busy = refreshing || summaries.reading;

  return (
    <section className="mx-auto flex max-w-7xl flex-col gap-4">
      <PageHeader
        title={
          <span className="inline-flex flex-wrap items-center gap-2">
            Practice console <TierBadge partner={partner.data?.partner} />
          </span>
        }
        description={`Every client's month on one screen. Month: ${formatMonth(periodEnd, locale)}`}
        actions={
          <>
            <ClientSwitcher />
            <AddPackButton />
            <Button variant="outline" onClick={() => void refresh()} disabled={busy}>
              <RefreshIcon className={cn(busy && "animate-spin")} />
              Refresh
            </Button>
          </>
        }
      />
      <Tabs
        listLabel="Practice console"
        selectedId={tab}
        onSelect={(id) => go({ tab: id as Tab })}
        items={[
          {
            id: "clients",
            label: "Clients",
            content: (
              <ClientsTab
                rows={rows}
                signedIn={list.signedIn}
                loading={!list.ready}
                onOpenPack={(key) => go({ tab, client: key })}
                retry={summaries.retry}
              />
            ),
          },
          { id: "leads", label: "Leads", content: <LeadsTab userId={list.userId} /> },
          { id: "course", label: "Course", content: <CourseTab userId={list.userId} /> },
        ]}
      />
      {openPack && <PackDialog client={openPack} onClose={() => go({ tab })} />}
    </section>
  );
}
