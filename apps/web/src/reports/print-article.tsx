// What only the printer sees of a report: its title in small capitals, the business,
// the period, one table per section, the result line and the product's footer.
import { MADE_WITH, PrintOnly, SITE_HOST } from "@/kit";

export interface PrintSection {
  title: string;
  rows: { label: string; amount: string }[];
  total?: { label: string; amount: string };
}

export interface ReportPrintProps {
  title: string;
  business: string;
  period: string;
  sections: PrintSection[];
  result?: { label: string; amount: string };
}

export function ReportPrint({ title, business, period, sections, result }: ReportPrintProps) {
  return (
    <PrintOnly>
      <article data-slot="report-print" className="p-8 text-sm text-black">
        <h1 className="text-lg font-semibold [font-variant:small-caps]">{title}</h1>
        <p className="font-medium">{business}</p>
        <p className="mb-4">{period}</p>
        {sections.map((section) => (
          <table key={section.title} className="mb-4 w-full border-collapse">
            <thead>
              <tr className="border-b">
                <th scope="col" className="py-1 text-left">
                  {section.title}
                </th>
                <th scope="col" className="py-1 text-right">
                  Amount
                </th>
              </tr>
            </thead>
            <tbody>
              {section.rows.map((row, i) => (
                <tr key={`${row.label}-${i}`}>
                  <td className="py-0.5">{row.label}</td>
                  <td className="py-0.5 text-right tabular-nums">{row.amount}</td>
                </tr>
              ))}
            </tbody>
            {section.total && (
              <tfoot>
                <tr className="border-t font-semibold">
                  <td className="py-1">{section.total.label}</td>
                  <td className="py-1 text-right tabular-nums">{section.total.amount}</td>
                </tr>
              </tfoot>
            )}
          </table>
        ))}
        {result && (
          <p className="flex justify-between border-t-2 pt-2 font-semibold">
            <span>{result.label}</span>
            <span className="tabular-nums">{result.amount}</span>
          </p>
        )}
        <footer className="mt-8 text-xs">{`${MADE_WITH} · ${SITE_HOST}`}</footer>
      </article>
    </PrintOnly>
  );
}
