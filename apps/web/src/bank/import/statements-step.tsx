// A file of several accounts (an OFX export of a bank account and a card): which
// account's statement to import now. The others can be imported from the same file later.
import { Button, Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/kit";
import type { ReadDone } from "./readers";
import { statementLabel } from "./summary";

export function StatementsStep({
  fileName,
  statements,
  money,
  onChoose,
  onCancel,
}: {
  fileName: string;
  statements: ReadDone[];
  money: (minor: number) => string;
  onChoose: (done: ReadDone) => void;
  onCancel: () => void;
}) {
  return (
    <Card>
      <CardHeader>
        <CardTitle>This file holds {statements.length} accounts</CardTitle>
        <CardDescription>{fileName} · Choose the one to import now; import the file again for the others.</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-2" data-testid="statement-choice">
        {statements.map((done, at) => (
          <Button key={at} type="button" variant="outline" className="justify-start" onClick={() => onChoose(done)}>
            {statementLabel(done.result, money)}
          </Button>
        ))}
        <div>
          <Button type="button" variant="ghost" onClick={onCancel}>
            Choose another file
          </Button>
        </div>
      </CardContent>
    </Card>
  );
}
