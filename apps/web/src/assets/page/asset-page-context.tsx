// What every tab and dialog of the asset page reads: money and dates in the book's
// locale, today, the books' start date, the classes, the branch names and who may hold an
// asset.
import { useQuery } from "@tanstack/react-query";
import { createContext, useContext, useMemo, type ReactNode } from "react";
import { companyQuery } from "@/books/book-reads";
import { fieldMoney, formatLongDate, localeForPack, makeMoney, useDimensions, useMethodsGranted, type FieldMoneyCodec, type MoneyFormatter } from "@/kit";
import { useFrame } from "@/page/frame-context";
import type { AssetClass } from "../asset-types";
import { WORDS } from "../asset-words";
import { classesQuery, holdersQuery } from "../asset-reads";
import { monthLabel } from "../months";

export interface AssetPage {
  today: string;
  locale: string;
  packId: string | null;
  companyName: string;
  startDate: string | null;
  fiscalYearStart: string;
  money: MoneyFormatter;
  codec: FieldMoneyCodec;
  exponent: number;
  day: (date: string) => string;
  month: (month: string, short?: boolean) => string;
  classes: AssetClass[];
  classesReady: boolean;
  /** Active branches, for the pickers. */
  branches: { id: string; name: string; code: string }[];
  branchName: (id: string | null) => string;
  className: (id: string) => string;
  /** The people still employed, for the "Held by" picker; none without the people list. */
  holders: { id: string; name: string }[];
  /** Who holds an asset, by name, saying when they have left. */
  holderName: (id: string) => string;
  /** Opens a tab of the page. */
  go: (view: AssetView) => void;
}

export type AssetView = "register" | "depreciation" | "reports" | "classes";

const Context = createContext<AssetPage | null>(null);

export function useAssetPage(): AssetPage {
  const page = useContext(Context);
  if (!page) throw new Error("useAssetPage needs the asset page around it");
  return page;
}

export function AssetPageProvider({ go, children }: { go: (view: AssetView) => void; children: ReactNode }) {
  const frame = useFrame();
  const company = useQuery(companyQuery).data;
  const classes = useQuery(classesQuery);
  const people = useQuery({ ...holdersQuery, enabled: useMethodsGranted("employeeDirectory") }).data;
  const dimensions = useDimensions();
  const locale = localeForPack(frame.packId);
  const currency = frame.status?.company?.currency ?? company?.currency ?? null;
  const value = useMemo<AssetPage>(() => {
    const money = makeMoney(currency, locale);
    const allBranches = dimensions.all.filter((d) => d.kind === "branch");
    const names = new Map(allBranches.map((d) => [d.id, d.name]));
    const classNames = new Map((classes.data ?? []).map((c) => [c.id ?? "", c.name]));
    const holders = new Map((people ?? []).map((person) => [person.id, person]));
    return {
      today: frame.today,
      locale,
      packId: frame.packId,
      companyName: frame.status?.company?.name ?? company?.name ?? "",
      startDate: (frame.status?.company?.startDate as string | null | undefined) ?? company?.startDate ?? null,
      fiscalYearStart: company?.fiscalYearStart || "01-01",
      money,
      codec: fieldMoney(currency, locale),
      exponent: money.currency.exponent,
      day: (date) => formatLongDate(date, locale),
      month: (m, short) => monthLabel(m, locale, short),
      classes: classes.data ?? [],
      classesReady: classes.isSuccess,
      branches: dimensions.active.branch.map((d) => ({ id: d.id, name: d.name, code: d.code })),
      branchName: (id) => (id ? (names.get(id) ?? id) : WORDS.noBranch),
      className: (id) => classNames.get(id) ?? id,
      holders: (people ?? []).filter((person) => person.active).map(({ id, name }) => ({ id, name })),
      holderName: (id) => {
        const holder = holders.get(id);
        if (!holder) return WORDS.holderUnseen;
        return holder.active ? holder.name : WORDS.holderLeft(holder.name);
      },
      go,
    };
  }, [currency, locale, frame.today, frame.packId, frame.status, company, classes.data, classes.isSuccess, people, dimensions.all, dimensions.active.branch, go]);
  return <Context.Provider value={value}>{children}</Context.Provider>;
}
