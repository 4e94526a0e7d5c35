// The report states every tab shares: a read that failed, with one retry, and a book
// with nothing to show yet.
import { Link } from "@tanstack/react-router";
import { Alert, AlertAction, AlertDescription, Button, buttonClass, EmptyState } from "@/kit";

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

export function NothingToShow() {
  return (
    <EmptyState
      bordered
      title="Nothing to show yet"
      description="Record a sale or import a statement."
      action={
        <Link to="/" className={buttonClass("outline", "sm")}>
          Go to Home
        </Link>
      }
    />
  );
}
