// The course catalogue: current courses first, each with its provider, how long its
// certificates stay valid and how many sessions it has run; adding and editing where the
// save is served.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { Badge, Button, NoteRow, PlainFormDialog, SwitchRow, TextRow, useMethodsAllowed } from "@/kit";
import { db } from "@/engine/client";
import { useCheckedSave } from "../checked-save";
import { ListCard } from "../list-card";
import { coursesQuery } from "./training-reads";
import { checkCourse, courseDraft, courseInput } from "./training-rules";
import type { TrainingCourse } from "./training-types";
import { TRAINING_WORDS as W } from "./training-words";

export function CoursesTab() {
  const courses = useQuery(coursesQuery);
  const canSave = useMethodsAllowed("saveTrainingCourse");
  const [editing, setEditing] = useState<TrainingCourse | "new" | null>(null);
  return (
    <ListCard
      title={W.courses}
      read={courses}
      loadFailed={W.loadFailed}
      empty={{ title: W.noCourses, description: W.noCoursesHint }}
      add={canSave ? { label: W.addCourse, onClick: () => setEditing("new") } : undefined}
      rows={(rows) =>
        rows.map((course) => (
          <li key={course.id} aria-label={course.title} className="flex flex-wrap items-center justify-between gap-2 py-2 text-sm">
            <span className="flex min-w-0 flex-col">
              <span className="font-medium">{course.title}</span>
              <span className="text-muted-foreground">{[course.provider, course.validityMonths ? W.validFor(course.validityMonths) : W.noExpiry].filter(Boolean).join(" · ")}</span>
            </span>
            <span className="flex flex-wrap items-center gap-2 text-muted-foreground">
              <span>{W.sessionCount(course.sessions)}</span>
              {course.archived && <Badge variant="secondary">{W.archived}</Badge>}
              {canSave && (
                <Button size="xs" variant="ghost" aria-label={W.editCourse(course.title)} onClick={() => setEditing(course)}>
                  {W.edit}
                </Button>
              )}
            </span>
          </li>
        ))
      }
    >
      {editing && <CourseDialog course={editing === "new" ? undefined : editing} onClose={() => setEditing(null)} />}
    </ListCard>
  );
}

function CourseDialog({ course, onClose }: { course?: TrainingCourse; onClose: () => void }) {
  const [draft, setDraft] = useState(() => courseDraft(course));
  const { saving, refusal, errors, save: run } = useCheckedSave(draft, checkCourse, onClose);
  const save = async () => {
    await run(async () => {
      await db.saveTrainingCourse(courseInput(draft, course?.id ?? null));
      return W.courseSaved;
    });
  };
  return (
    <PlainFormDialog title={course ? W.editCourse(course.title) : W.addCourse} submitLabel={W.save} savingLabel={W.saving} saving={saving} refusal={refusal} onSave={() => void save()} onClose={onClose}>
      <TextRow label={W.courseTitle} value={draft.title} maxLength={120} error={errors.title} onChange={(title) => setDraft({ ...draft, title })} />
      <TextRow label={W.provider} value={draft.provider} maxLength={120} onChange={(provider) => setDraft({ ...draft, provider })} />
      <NoteRow label={W.detail} value={draft.detail} maxLength={2000} onChange={(detail) => setDraft({ ...draft, detail })} />
      <TextRow label={W.validityMonths} hint={W.validityHint} inputMode="numeric" maxLength={3} value={draft.validityMonths} error={errors.validityMonths} onChange={(validityMonths) => setDraft({ ...draft, validityMonths })} />
      {course && <SwitchRow label={W.archiveCourse} hint={W.archiveCourseHint} checked={draft.archived} onChange={(archived) => setDraft({ ...draft, archived })} />}
    </PlainFormDialog>
  );
}
