// A PDF that asks for its password: the code from the SMS that came with it.
import { useState, type FormEvent } from "react";
import { Button, Card, CardContent, CardDescription, CardHeader, CardTitle, Field, FieldError, FieldLabel, Input } from "@/kit";

export function PasswordStep({
  fileName,
  error,
  busy,
  onSubmit,
  onCancel,
}: {
  fileName: string;
  error: string | undefined;
  busy: boolean;
  onSubmit: (password: string) => void;
  onCancel: () => void;
}) {
  const [password, setPassword] = useState("");
  const submit = (event: FormEvent) => {
    event.preventDefault();
    onSubmit(password);
  };
  return (
    <Card>
      <CardHeader>
        <CardTitle>This statement has a password</CardTitle>
        <CardDescription>{fileName}</CardDescription>
      </CardHeader>
      <CardContent>
        <form className="flex flex-col gap-4" onSubmit={submit}>
          <Field>
            <FieldLabel htmlFor="statement-password">Password</FieldLabel>
            <Input
              id="statement-password"
              type="password"
              autoComplete="off"
              value={password}
              onChange={(event) => setPassword(event.target.value)}
              aria-invalid={!!error}
              autoFocus
            />
            {error && <FieldError messages={[error]} />}
          </Field>
          <div className="flex gap-2">
            <Button type="submit" disabled={busy}>
              Open
            </Button>
            <Button type="button" variant="outline" onClick={onCancel}>
              Choose another file
            </Button>
          </div>
        </form>
      </CardContent>
    </Card>
  );
}
