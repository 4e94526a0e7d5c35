// A Kenyan book's tax screen: the workings' cards with the purchase invoice check's
// amount at risk and missing eTIMS invoices, and the three views as tabs.
import type { ReactNode } from "react";
import { useNavigate } from "@tanstack/react-router";
import { useEtimsActive } from "@/etims/client";
import { Badge, KpiCard, Tabs, type MoneyFormatter } from "@/kit";
import { ItaxFilesTab } from "./itax/itax-files-tab";
import { followUpText, ShieldTab, useShieldNumbers } from "./shield/shield-tab";
import type { TaxFacts } from "./tax-data";

export type TaxView = "shield" | "exports";

const TAB_IDS = { taxes: "tax-view-taxes", shield: "tax-view-shield", exports: "tax-view-exports" } as const;

function viewOfTab(id: string): TaxView | undefined {
  if (id === TAB_IDS.shield) return "shield";
  if (id === TAB_IDS.exports) return "exports";
  return undefined;
}

export interface KenyanViewsProps {
  facts: TaxFacts;
  view: TaxView | undefined;
  money: MoneyFormatter;
  /** The cards row, given the purchase invoice check's cards to add after the workings'. */
  cards: (extra: ReactNode) => ReactNode;
  taxes: ReactNode;
}

export function KenyanViews({ facts, view, money, cards, taxes }: KenyanViewsProps) {
  const navigate = useNavigate();
  const numbers = useShieldNumbers(facts.today);
  const etimsActive = useEtimsActive(view === "shield");
  const applying = facts.arrangement.applying.map((working) => working.id);
  const selected = view ? TAB_IDS[view] : TAB_IDS.taxes;
  const body =
    view === "shield" ? (
      <ShieldTab today={facts.today} packId={facts.packId} turnoverTax={applying.includes("ke.tot")} etimsActive={etimsActive} />
    ) : view === "exports" ? (
      <ItaxFilesTab today={facts.today} workings={applying} booksStart={facts.booksStart} />
    ) : (
      taxes
    );
  const content = (id: string) => (id === selected ? body : undefined);
  return (
    <>
      {cards(
        [
          <KpiCard key="at-risk" label="At risk" loading={!numbers} value={numbers ? money.exact(numbers.atRisk) : ""} sublabel="This month" wrap />,
          <KpiCard
            key="missing-etims"
            label="Missing eTIMS"
            loading={!numbers}
            value={numbers ? String(numbers.missing.count) : ""}
            sublabel={numbers ? followUpText(numbers.missing) : undefined}
            wrap
          />,
        ],
      )}
      <Tabs
        listLabel="Tax views"
        selectedId={selected}
        onSelect={(id) => void navigate({ to: "/tax", search: (viewOfTab(id) ? { view: viewOfTab(id) } : {}) as never, replace: true })}
        items={[
          { id: TAB_IDS.taxes, label: "Taxes", content: content(TAB_IDS.taxes) },
          {
            id: TAB_IDS.shield,
            label: (
              <span className="flex items-center gap-1.5">
                Purchase invoice check
                {numbers && numbers.badge > 0 && <Badge variant="warning">{numbers.badge}</Badge>}
              </span>
            ),
            content: content(TAB_IDS.shield),
          },
          { id: TAB_IDS.exports, label: "iTax files", content: content(TAB_IDS.exports) },
        ]}
      />
    </>
  );
}
