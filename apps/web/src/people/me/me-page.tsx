// The employee's own space: the clock first, for a phone at the door, then the week's
// shifts and swaps, overtime claimed and leave. A part whose feature is off, or which the
// engine does not offer, is left out.
import { useMethodsGranted } from "@/kit";
import { PageHeader } from "@/page/page-header";
import { MyClockCard, MyOvertimeCard } from "../attendance/my-time-cards";
import { MyLeaveSection } from "../leave/my-leave-page";
import { MyShiftsCard, MySwapsCard } from "../shifts/my-shift-cards";

const ME_WORDS = {
  title: "My work",
  intro: "Clock in and out, see your shifts, and ask for overtime and leave.",
};

export function MePage() {
  const clock = useMethodsGranted("myClock");
  const shifts = useMethodsGranted("myShifts");
  const swaps = useMethodsGranted("myShiftSwaps");
  const overtime = useMethodsGranted("myOvertime");
  const leave = useMethodsGranted("myLeave");
  return (
    <section className="mx-auto flex w-full max-w-4xl flex-col gap-4">
      <PageHeader title={ME_WORDS.title} description={ME_WORDS.intro} />
      {clock && <MyClockCard />}
      {shifts && <MyShiftsCard />}
      {swaps && <MySwapsCard />}
      {overtime && <MyOvertimeCard />}
      {leave && <MyLeaveSection />}
    </section>
  );
}
