// Deciding a flag: clear it, or reject the account, with a reason; like every
// change to the programme it goes through the step-up guard.
import { useQueryClient } from "@tanstack/react-query";
import { Alert, AlertDescription, Button, FieldGroup, ResponsiveDialog, useAppForm } from "@/kit";
import { toast } from "@/notify/notify";
import { reviewFlag, toastRewardsFailure, type RewardsFlag } from "@/rewards-common/rewards-api";
import { FLAG_KINDS } from "./rules";

const REASON_MAX = 500;

export interface FlagDecision {
  flag: RewardsFlag;
  decision: "cleared" | "rejected";
}

export function FlagDialog({ decision, banDays, onClose }: { decision: FlagDecision; banDays: number; onClose: () => void }) {
  const queryClient = useQueryClient();
  const rejecting = decision.decision === "rejected";
  const form = useAppForm({
    defaultValues: { reason: "" },
    onSubmit: async ({ value }) => {
      try {
        await reviewFlag({ flagId: decision.flag._id, decision: decision.decision, reason: value.reason.trim() });
      } catch (error) {
        toastRewardsFailure(error);
        return;
      }
      toast.success(rejecting ? "Account rejected" : "Flag cleared");
      await queryClient.invalidateQueries({ queryKey: ["rewards", "founder"] });
      onClose();
    },
  });
  return (
    <form.AppForm>
      <ResponsiveDialog
        open
        onOpenChange={(next) => !next && onClose()}
        title={rejecting ? "Reject this account" : "Clear this flag"}
        description={`${FLAG_KINDS[decision.flag.kind] ?? decision.flag.kind} · ${decision.flag.accountId.slice(-8)}`}
        footer={
          <>
            <Button variant="outline" onClick={onClose}>
              Cancel
            </Button>
            <form.SubmitButton variant={rejecting ? "destructive" : "default"}>{rejecting ? "Reject" : "Clear"}</form.SubmitButton>
          </>
        }
      >
        <form.Form aria-label={rejecting ? "Reject this account" : "Clear this flag"}>
          <FieldGroup>
            {rejecting && (
              <Alert variant="warning">
                <AlertDescription>
                  {`Ends this account's rewards, suspends the referrer and bars their PIN and phone from Rewards for ${banDays} days.`}
                </AlertDescription>
              </Alert>
            )}
            <form.AppField name="reason" validators={{ onChange: ({ value }) => (value.trim() ? undefined : "Write a short reason.") }}>
              {(field) => <field.TextareaField label="Reason" rows={3} maxLength={REASON_MAX} />}
            </form.AppField>
          </FieldGroup>
        </form.Form>
      </ResponsiveDialog>
    </form.AppForm>
  );
}
