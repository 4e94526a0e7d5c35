/*
 * Turns the steps of a workflow into indented lines of plain English. describe_workflow walks the
 * steps in order and asks action_english for a sentence; a step that yields none but holds a
 * branch becomes a condition line, and its inner steps go through the same walk one level deeper.
 * The helpers look names up in the shared DescribeContext, which they only read, and several fall
 * back to the key itself when a lookup finds nothing. Lines are appended to the caller's vector,
 * so their order is the order of the walk.
 */
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_text.hpp"
#include "ext/expr/expr_lookups.hpp"
#include "ext/preview/plain_english.hpp"

namespace tavoro::ext {
namespace {

std::string keys_english(const DescribeContext& context, const JsonMap& fields) {
  std::vector<std::string> labels;
  for (const auto& [key, value] : fields) labels.push_back(field_label(context.record, key));
  return join_with_and(labels);
}

std::string call_english(const DescribeContext& context, const std::string& call) {
  // A call the catalogue doesn't hold is shown by its raw name, so the step still gets a line.
  const Op* op = find_catalogue_op(context.catalogue, call);
  return op ? op->label : call;
}

std::string create_english(const DescribeContext& context, const CreateStep& create) {
  const RecordType* type = find_record_type(context.manifest.records, create.record);
  return "Create a " + (type ? lower_first(type->label.one) : create.record);
}

std::string transition_english(const DescribeContext& context, const TransitionStep& step) {
  // The target state is known only if the context has a record with states and one of its
  // transitions has this action. With a transition `send` leading to `sent` the text is built from
  // `sent`; without one it is built from `send`.
  const Transition* transition = context.record && context.record->states
                                     ? find_transition(*context.record->states, step.action)
                                     : nullptr;
  std::string text = "Move " + describe_ref(context.manifest, context.record, step.record) +
                     " to " + humanize_key(transition ? transition->to : step.action);
  if (step.set) text += " and note the " + keys_english(context, *step.set);
  return text;
}

std::string set_english(const DescribeContext& context, const SetStep& step) {
  return "Set " + keys_english(context, step.fields) + " on " +
         describe_ref(context.manifest, context.record, step.record);
}

struct RecipientEnglish {
  std::string text;
  bool employee = false;
};

std::optional<RecipientEnglish> recipient_english(const DescribeContext& context,
                                                  const Recipient& recipient) {
  const auto ref = [&](const std::string& value) {
    return describe_ref(context.manifest, context.record, value);
  };
  // The first kind that is set decides, so a recipient with both a role and a person reads as the
  // role.
  if (recipient.role) return RecipientEnglish{"everyone in " + ref(*recipient.role)};
  if (recipient.person) return RecipientEnglish{ref(*recipient.person)};
  // Only this kind sets the flag that lets notify_english write "Remind".
  if (recipient.employee) return RecipientEnglish{ref(*recipient.employee), true};
  if (recipient.manager_of) return RecipientEnglish{"the creator's manager"};
  if (recipient.creator) return RecipientEnglish{"the person who made it"};
  return std::nullopt;
}

std::string placeholder_english(const DescribeContext& context, std::string_view name) {
  constexpr std::string_view kParam = "param.";
  constexpr std::string_view kRecord = "record.";
  if (name.starts_with(kParam)) {
    const std::string_view id = name.substr(kParam.size());
    const Param* param = find_param(context.manifest.params, id);
    return param && param->label ? *param->label : humanize_key(id);
  }
  // A name with no prefix is also taken as a field of the record, so `record.km` and `km` give the
  // same label.
  if (name.starts_with(kRecord)) return field_label(context.record, name.substr(kRecord.size()));
  return field_label(context.record, name);
}

// The notice's text with each placeholder shown as what it stands for.
std::string notice_text_english(const DescribeContext& context, std::string_view text) {
  std::string out;
  std::size_t from = 0;
  while (true) {
    const std::size_t open = text.find("{{", from);
    // In `Hi {{record.km}}!` open is 3 and close is 14, so the 13 characters from 3 are the
    // placeholder and the copy resumes at 16 with `!`. An opening pair that is never closed ends
    // the loop, and the rest of the text is copied as it stands.
    const std::size_t close =
        open == std::string_view::npos ? std::string_view::npos : text.find("}}", open + 2);
    if (close == std::string_view::npos) break;
    out += text.substr(from, open - from);
    const std::vector<std::string> name = placeholder_names(text.substr(open, close + 2 - open));
    out += "[" + lower_first(placeholder_english(context, name.front())) + "]";
    from = close + 2;
  }
  out += text.substr(from);
  return out;
}

std::string notify_english(const DescribeContext& context, const Notify& notify) {
  std::vector<std::string> recipients;
  bool only_employees = true;
  for (const Recipient& recipient : notify.to) {
    const auto english = recipient_english(context, recipient);
    // One recipient who is not an employee, or who has no English form, turns the whole notice
    // into "Tell". The latter is also left out of the list of names.
    only_employees = only_employees && english && english->employee;
    if (english) recipients.push_back(english->text);
  }
  return std::string(only_employees ? "Remind" : "Tell") + " " + join_with_and(recipients) +
         ": \"" + notice_text_english(context, notify.text) + "\"";
}

std::optional<std::string> action_english(const DescribeContext& context, const Step& step) {
  if (step.call) return call_english(context, *step.call);
  if (step.create) return create_english(context, *step.create);
  if (step.transition) return transition_english(context, *step.transition);
  if (step.set) return set_english(context, *step.set);
  if (step.submit) {
    return "Ask for an OK on " +
           describe_ref(context.manifest, context.record, step.submit->record);
  }
  if (step.notify) return notify_english(context, *step.notify);
  return std::nullopt;
}

// The views point at string literals, so they stay valid after the return.
std::string_view on_error_suffix(const std::optional<OnError>& on_error) {
  if (!on_error) return {};
  return *on_error == OnError::Todo ? " (if it can't: add a to-do)" : " (if it can't: stop)";
}

}  // namespace

void describe_workflow(const DescribeContext& context, std::span<const Step> steps,
                       std::size_t level, std::vector<std::string>& lines) {
  // Branches nest no deeper than a read manifest may.
  if (level > core::kMaxJsonDepth) return;
  const std::string indent(level * 2, ' ');
  for (const Step& step : steps) {
    if (auto text = action_english(context, step)) {
      lines.push_back(indent + *text + std::string(on_error_suffix(step.on_error)));
      continue;
    }
    // A step with neither an action nor a branch adds no line.
    if (!step.branch) continue;
    lines.push_back(indent + "If " + describe_expr(context, step.branch->condition) + ":");
    describe_workflow(context, step.branch->then_steps, level + 1, lines);
    // An empty else list gets no "Otherwise:" line, which would have nothing beneath it.
    if (step.branch->else_steps.empty()) continue;
    lines.push_back(indent + "Otherwise:");
    describe_workflow(context, step.branch->else_steps, level + 1, lines);
  }
}

}  // namespace tavoro::ext
