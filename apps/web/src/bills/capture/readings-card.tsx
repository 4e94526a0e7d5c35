// What the engine made of the two readings: each field with where its value came
// from and, where a person should look, why; the bill's own warnings above them.
import { Alert, AlertDescription, AlertTitle, Amount, Badge, Card, CardContent, CardDescription, CardHeader, CardTitle, Table, TableCell, TableHead, TableRow, type MoneyFormatter } from "@/kit";
import { minorOf, type BillField, type CapturedBill } from "./capture-rules";

const SOURCES: Record<BillField["source"], string> = {
  agreed: "Both readings agree",
  disagreed: "The readings differ",
  one_pass: "Found once",
  kra: "From KRA",
  missing: "Not found",
};

function FieldRow({ label, field, money }: { label: string; field: BillField; money?: MoneyFormatter }) {
  const minor = money ? minorOf(field.value) : null;
  return (
    <TableRow data-flagged={field.flagged || undefined}>
      <TableHead scope="row" className="font-medium">
        {label}
      </TableHead>
      <TableCell className={money ? "text-right tabular-nums" : undefined}>
        {field.value === null ? <span className="text-muted-foreground">Not read</span> : minor !== null && money ? <Amount value={minor} money={money} /> : field.value}
      </TableCell>
      <TableCell>
        <div className="flex flex-col gap-1">
          <span className="flex items-center gap-2 text-sm text-muted-foreground">
            {field.flagged && <Badge variant="warning">Check</Badge>}
            {SOURCES[field.source]}
          </span>
          {field.reasons.map((reason) => (
            <span key={reason} className="text-sm">
              {reason}
            </span>
          ))}
        </div>
      </TableCell>
    </TableRow>
  );
}

export function ReadingsCard({ bill, fileName, money }: { bill: CapturedBill; fileName: string; money: MoneyFormatter }) {
  return (
    <Card>
      <CardHeader>
        <CardTitle>What Tavoro read</CardTitle>
        <CardDescription>
          {fileName} was read twice; fields marked Check need your eye before you save.
          {bill.arithmeticOk ? " The amounts add up." : ""}
        </CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        {bill.warnings.length > 0 && (
          <Alert variant="warning" data-slot="capture-warnings">
            <AlertTitle>Before you save</AlertTitle>
            <AlertDescription>
              <ul className="ml-4 list-disc">
                {bill.warnings.map((warning) => (
                  <li key={warning}>{warning}</li>
                ))}
              </ul>
            </AlertDescription>
          </Alert>
        )}
        <Table aria-label="Bill as read">
          <tbody>
            <FieldRow label="Supplier" field={bill.supplierName} />
            <FieldRow label="KRA PIN" field={bill.supplierPin} />
            <FieldRow label="Invoice number" field={bill.invoiceNumber} />
            <FieldRow label="Date" field={bill.date} />
            <FieldRow label="Subtotal" field={bill.subtotal} money={money} />
            <FieldRow label="VAT" field={bill.vat} money={money} />
            <FieldRow label="Total" field={bill.total} money={money} />
          </tbody>
        </Table>
        {bill.lines.length > 0 && (
          <Table aria-label="Lines as read">
            <thead>
              <TableRow>
                <TableHead>Line</TableHead>
                <TableHead>Quantity</TableHead>
                <TableHead className="text-right">Amount</TableHead>
                <TableHead>
                  <span className="sr-only">Checks</span>
                </TableHead>
              </TableRow>
            </thead>
            <tbody>
              {bill.lines.map((line, index) => (
                <TableRow key={index} data-flagged={line.amount.flagged || undefined}>
                  <TableCell>{line.description || <span className="text-muted-foreground">No description</span>}</TableCell>
                  <TableCell>{line.quantity ?? ""}</TableCell>
                  <TableCell className="text-right tabular-nums">
                    {minorOf(line.amount.value) === null ? <span className="text-muted-foreground">Not read</span> : <Amount value={minorOf(line.amount.value)!} money={money} />}
                  </TableCell>
                  <TableCell>
                    <span className="flex flex-wrap items-center gap-2 text-sm">
                      {line.amount.flagged && <Badge variant="warning">Check</Badge>}
                      {line.amount.reasons.join(" ")}
                    </span>
                  </TableCell>
                </TableRow>
              ))}
            </tbody>
          </Table>
        )}
      </CardContent>
    </Card>
  );
}
