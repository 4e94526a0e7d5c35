// Withholding tax: what is still to file and what was withheld this month, the
// certificates to file, filed and from customers, the totals by month with their iTax
// worksheets, and the settings of what the business withholds. The tab lives in the address.
import { useMemo, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { useNavigate, useSearch } from "@tanstack/react-router";
import { moduleOn } from "@/page/gate";
import { PageHeader } from "@/page/page-header";
import { useFrame } from "@/page/frame-context";
import {
  Amount,
  Badge,
  EmptyState,
  localeForPack,
  RetryAlert,
  Skeleton,
  StatCard,
  Tabs,
  useExportSettings,
  useWriteGate,
} from "@/kit";
import { CertificateDialog } from "./certificate-dialog";
import { CertificateTable } from "./certificate-table";
import { MonthsTab } from "./months-tab";
import { certificatesQuery, codesQuery, reportQuery, settingsQuery, type WithholdingCertificate } from "@/books/withholding/records";
import { countWord, rowsOfTab, TAB_LABELS, tabOf, toFileSummary, withheldInMonth, WITHHOLDING_TABS, type WithholdingTab } from "./rules";
import { SettingsTab } from "./settings-tab";

const TITLE = "Withholding tax";
const TAB_PREFIX = "withholding-";

function LoadFailed({ error, retry }: { error: unknown; retry: () => void }) {
  return <RetryAlert title="Couldn't load withholding tax" onRetry={retry} error={error} />;
}

export function WithholdingScreen() {
  const frame = useFrame();
  const search = useSearch({ strict: false }) as { tab?: string };
  const navigate = useNavigate();
  const { money } = useExportSettings();
  const locale = localeForPack(frame.packId);
  const tab = tabOf(search.tab);
  const off = frame.modulesReady && !moduleOn(frame.gate, "withholding");
  const reads = { enabled: !off };
  const certificates = useQuery({ ...certificatesQuery, ...reads });
  const report = useQuery({ ...reportQuery, ...reads });
  const codes = useQuery({ ...codesQuery, ...reads });
  const settings = useQuery({ ...settingsQuery, ...reads, enabled: !off && tab === "settings" });
  const canFile = useWriteGate(["fileWithholdingCertificate"]) === "ready";
  const [filing, setFiling] = useState<WithholdingCertificate | null>(null);
  const codesById = useMemo(() => new Map((codes.data ?? []).map((code) => [code.id, code])), [codes.data]);

  if (off) {
    return (
      <section className="mx-auto flex max-w-5xl flex-col gap-4">
        <PageHeader title={TITLE} />
        <EmptyState bordered title="Withholding tax is off." />
      </section>
    );
  }

  const failed = [certificates, report, codes].filter((query) => query.isError);
  const retry = () => failed.forEach((query) => void query.refetch());
  const rows = certificates.data;
  const due = rows ? toFileSummary(rows) : null;
  const go = (next: WithholdingTab) =>
    void navigate({ to: "/bills/withholding", search: (next === "to_file" ? {} : { tab: next }) as never, replace: true });

  const body = (() => {
    if (tab === "settings") {
      if (settings.isError || codes.isError) return <LoadFailed error={settings.error ?? codes.error} retry={() => void Promise.all([settings.refetch(), codes.refetch()])} />;
      if (!settings.data || !codes.data) return <Skeleton className="h-64 w-full" />;
      return <SettingsTab codes={codes.data} saved={settings.data} />;
    }
    if (failed.length > 0) return <LoadFailed error={failed[0]!.error} retry={retry} />;
    if (!rows || !report.data || !codes.data) return <Skeleton className="h-40 w-full" />;
    if (tab === "months") return <MonthsTab report={report.data} codes={codesById} money={money} locale={locale} />;
    return (
      <CertificateTable
        tab={tab}
        rows={rowsOfTab(tab, rows)}
        codes={codesById}
        money={money}
        today={frame.today}
        locale={locale}
        canFile={canFile}
        onFile={setFiling}
      />
    );
  })();

  return (
    <section className="mx-auto flex max-w-5xl flex-col gap-4" data-slot="withholding-screen">
      <PageHeader title={TITLE} />
      <div className="grid grid-cols-2 gap-3 sm:gap-4">
        <StatCard
          label="To file"
          loading={certificates.isPending}
          value={due ? <Amount value={due.amount} money={money} /> : "—"}
          description={due ? countWord(due.count, "certificate", "certificates") : undefined}
        />
        <StatCard
          label="Withheld this month"
          loading={report.isPending}
          value={report.data ? <Amount value={withheldInMonth(report.data, frame.today.slice(0, 7))} money={money} /> : "—"}
        />
      </div>
      <div className="-mx-1 overflow-x-auto px-1">
        <Tabs
          className="w-max whitespace-nowrap"
          listLabel="Withholding"
          selectedId={`${TAB_PREFIX}${tab}`}
          onSelect={(id) => go(tabOf(id.slice(TAB_PREFIX.length)))}
          items={WITHHOLDING_TABS.map((id) => ({
            id: `${TAB_PREFIX}${id}`,
            label:
              id === "to_file" && due ? (
                <span className="flex items-center gap-1.5">
                  {TAB_LABELS[id]}
                  <Badge variant="secondary">{due.count}</Badge>
                </span>
              ) : (
                TAB_LABELS[id]
              ),
          }))}
        />
      </div>
      <div role="tabpanel" aria-label={TAB_LABELS[tab]}>
        {body}
      </div>
      {filing && <CertificateDialog certificate={filing} onClose={() => setFiling(null)} />}
    </section>
  );
}
