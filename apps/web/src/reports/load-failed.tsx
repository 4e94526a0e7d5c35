// A report read that failed: the same words and one retry everywhere on the screen.
import { Alert, AlertAction, AlertDescription, Button } from "@/kit";

export function LoadFailed({ retry }: { retry: () => void }) {
  return (
    <Alert variant="destructive">
      <AlertDescription>Couldn't load this report</AlertDescription>
      <AlertAction>
        <Button variant="outline" size="sm" onClick={retry}>
          Try again
        </Button>
      </AlertAction>
    </Alert>
  );
}
