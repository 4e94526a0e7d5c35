// "Get your Rewards link": who the person is, their PIN and M-PESA line, and
// the declarations the programme needs before it gives them a code.
import { useQueryClient } from "@tanstack/react-query";
import { SITE_URL } from "@/base/constants";
import { Button, FieldGroup, ResponsiveDialog, useAppForm } from "@/kit";
import { toast } from "@/notify/notify";
import { rewardsDeviceId } from "./device-id";
import { enrol, toastRewardsFailure } from "@/rewards-common/rewards-api";
import { normalisePhone } from "@/packs/phone";
import { normalisePin, PHONE_MESSAGE, PIN_MESSAGE, type RewardsTerms } from "./rules";

const TRACKS = [
  { value: "ambassador", label: "An ambassador" },
  { value: "customer", label: "A business owner or user" },
  { value: "partner", label: "An accountant or bookkeeper" },
  { value: "dealer", label: "A POS or printer dealer" },
];

const required = (message: string) => ({ value }: { value: string }) => (value.trim() ? undefined : message);
const ticked = (message: string) => ({ value }: { value: boolean }) => (value ? undefined : message);

export interface EnrolDialogProps {
  terms: RewardsTerms;
  defaultName: string;
  onClose: () => void;
}

export function EnrolDialog({ terms, defaultName, onClose }: EnrolDialogProps) {
  const queryClient = useQueryClient();
  const ageMessage = `You need to be ${terms.minimumAge} or older.`;
  const form = useAppForm({
    defaultValues: {
      track: "ambassador",
      name: defaultName,
      town: "",
      age: "",
      pin: "",
      phone: "",
      kenyaResident: false,
      ownPhone: false,
      publicOfficer: false,
      staffHousehold: false,
      terms: false,
    },
    onSubmit: async ({ value }) => {
      try {
        await enrol({
          name: value.name.trim(),
          town: value.town.trim(),
          pin: normalisePin(value.pin) ?? "",
          phone: normalisePhone(value.phone) ?? "",
          age: Number(value.age),
          kenyaResident: value.kenyaResident,
          excludedStaffOrHousehold: value.staffHousehold,
          publicOfficer: value.publicOfficer,
          ownPhone: value.ownPhone,
          termsVersion: terms.termsVersion,
          track: value.track,
          firm: value.track === "partner" || value.track === "dealer",
          deviceId: await rewardsDeviceId(),
        });
      } catch (error) {
        toastRewardsFailure(error);
        return;
      }
      toast.success("Your link is ready.");
      await queryClient.invalidateQueries({ queryKey: ["rewards"] });
      onClose();
    },
  });
  const excluded = ({ fieldApi }: { fieldApi: { form: { getFieldValue: (name: "publicOfficer" | "staffHousehold") => boolean } } }) =>
    fieldApi.form.getFieldValue("publicOfficer") || fieldApi.form.getFieldValue("staffHousehold")
      ? "Public officers and Morvanta staff households can't join Rewards."
      : undefined;
  return (
    <form.AppForm>
      <ResponsiveDialog
        open
        onOpenChange={(next) => !next && onClose()}
        title="Get your Rewards link"
        footer={
          <>
            <Button variant="outline" onClick={onClose}>
              Cancel
            </Button>
            <form.SubmitButton pendingLabel="Getting your link…">Get my link</form.SubmitButton>
          </>
        }
      >
        <form.Form aria-label="Get your Rewards link">
          <FieldGroup>
            <form.AppField name="track">{(field) => <field.SelectField label="I am" options={TRACKS} />}</form.AppField>
            <form.AppField name="name" validators={{ onChange: required("Full name, as on your KRA PIN") }}>
              {(field) => <field.TextField label="Full name, as on your KRA PIN" autoComplete="name" maxLength={120} />}
            </form.AppField>
            <form.AppField name="town" validators={{ onChange: required("Town") }}>
              {(field) => <field.TextField label="Town" maxLength={80} />}
            </form.AppField>
            <form.AppField
              name="age"
              validators={{
                onChange: ({ value }) => {
                  const age = Number(value);
                  return value.trim() !== "" && Number.isInteger(age) && age >= terms.minimumAge ? undefined : ageMessage;
                },
              }}
            >
              {(field) => <field.TextField label="Age" inputMode="numeric" maxLength={3} />}
            </form.AppField>
            <form.AppField name="pin" validators={{ onChange: ({ value }) => (normalisePin(value) ? undefined : PIN_MESSAGE) }}>
              {(field) => <field.TextField label="KRA PIN" autoComplete="off" maxLength={20} />}
            </form.AppField>
            <form.AppField name="phone" validators={{ onChange: ({ value }) => (normalisePhone(value) ? undefined : PHONE_MESSAGE) }}>
              {(field) => (
                <field.TextField label="M-PESA number" description="Your own line. Payouts go here." inputMode="tel" autoComplete="tel" maxLength={20} />
              )}
            </form.AppField>
            <form.AppField name="kenyaResident" validators={{ onChange: ticked("Rewards is for people living in Kenya.") }}>
              {(field) => <field.CheckboxField label="I live in Kenya" />}
            </form.AppField>
            <form.AppField name="ownPhone" validators={{ onChange: ticked("Payouts go only to your own line.") }}>
              {(field) => <field.CheckboxField label="The M-PESA line is mine" />}
            </form.AppField>
            <form.AppField name="publicOfficer" validators={{ onChange: excluded, onChangeListenTo: ["staffHousehold"] }}>
              {(field) => <field.CheckboxField label="I work for a public body" />}
            </form.AppField>
            <form.AppField name="staffHousehold" validators={{ onChange: excluded, onChangeListenTo: ["publicOfficer"] }}>
              {(field) => <field.CheckboxField label="I work for or live with Morvanta staff" />}
            </form.AppField>
            <form.AppField name="terms" validators={{ onChange: ticked("Accept the Rewards terms to join.") }}>
              {(field) => (
                <field.CheckboxField
                  label="I accept the Rewards terms"
                  description={
                    <a href={`${SITE_URL}/legal/rewards`} target="_blank" rel="noreferrer" className="underline">
                      Read the terms
                    </a>
                  }
                />
              )}
            </form.AppField>
          </FieldGroup>
        </form.Form>
      </ResponsiveDialog>
    </form.AppForm>
  );
}
