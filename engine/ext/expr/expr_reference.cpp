/*
 * Turns a reference text such as "$record.total" into a typed expression by looking its parts up
 * in the context's record type, manifest, catalogue and steps. resolve_reference builds a
 * ReferenceResolver for one call, and resolve picks the lookup from the first part and the number
 * of parts. A lookup that fails adds a finding and yields Any, so the caller gets a type to go on
 * with either way.
 */
#include <string>
#include <vector>

#include "ext/expr/expr_check.hpp"
#include "ext/expr/expr_lookups.hpp"

namespace tavoro::ext {
namespace {

// Catalogue fields give their class as text, while the manifest's fields use FieldClass, hence the
// two forms of the same test in linked_field.
constexpr std::string_view kGeneralClass = "general";

TypedExpr reference_typed(ExprType type) {
  return TypedExpr{std::move(type), {}, false, {}};
}

// Every finding about a reference is at its pointer with the reference as
// written for its detail.
class ReferenceResolver {
 public:
  // The members are references and views into the arguments, parts_ included, so a resolver must
  // not outlive the text and pointer it was given.
  ReferenceResolver(ExprContext& context, std::string_view reference, const std::string& pointer)
      : context_(context),
        reference_(reference),
        pointer_(pointer),
        parts_(reference_parts(reference)) {}

  TypedExpr resolve() {
    // There is at least one part even for a bare "$", whose single empty part matches no head and
    // ends as unresolved.
    const std::string_view head = parts_[0];
    const std::size_t n = parts_.size();
    if (head == "record") return record_reference();
    if (head == "param" && n == 2) {
      const Param* param = find_param(context_.manifest.params, parts_[1]);
      return param ? reference_typed(param_expr_type(param->type)) : unresolved();
    }
    if (head == "slot" && n == 2) {
      const Slot* slot = find_slot(context_.manifest.slots, parts_[1]);
      if (!slot) return unresolved();
      // A slot kind that does not parse still types as a reference, of kind "?", and adds no
      // finding here.
      const std::optional<std::string_view> kind = parse_ref_kind(slot->kind);
      return reference_typed(ExprType::ref(std::string(kind.value_or(kUnknownRefKind))));
    }
    if (head == "error" && n == 2 && parts_[1] == "code")
      return reference_typed(ExprType::of(ExprTypeKind::Text));
    if (head == "steps" && n >= 2) return step_reference();
    return unresolved();
  }

 private:
  // Starts from a fresh result, so fields and taint gathered before the failure are not passed on.
  TypedExpr flagged(FindingCode code) {
    context_.findings.push_back(new_finding(code, pointer_, reference_));
    return reference_typed(ExprType::of(ExprTypeKind::Any));
  }
  TypedExpr unresolved() { return flagged(FindingCode::RefUnresolved); }

  TypedExpr record_reference() {
    const RecordType* record = context_.record;
    if (!record) return unresolved();
    const std::size_t n = parts_.size();
    if (n == 1) return reference_typed(ExprType::record(record->type));
    // These names are tried before the declared fields, so a declared field called "state" is not
    // reached by "$record.state". They add nothing to fields_read. With a third part, as in
    // "$record.dims.x", the name is looked up as a declared field instead.
    if (n == 2) {
      const std::string_view name = parts_[1];
      if (name == "id") return reference_typed(ExprType::ref(record->type));
      if (name == "number" || name == "state")
        return reference_typed(ExprType::of(ExprTypeKind::Text));
      if (name == "createdBy") return reference_typed(ExprType::ref("person"));
      if (name == "dims") return reference_typed(ExprType::of(ExprTypeKind::Dims));
    }
    const Field* field = find_field(*record, parts_[1]);
    if (!field) return unresolved();
    // The finding does not end the lookup: the field keeps its real type, so the expression around
    // it is still checked against that.
    if (field->field_class == FieldClass::Identity) {
      context_.findings.push_back(new_finding(FindingCode::MaskedInExpr, pointer_, reference_));
    }
    TypedExpr own = reference_typed(field_expr_type(*field));
    if (field->type == FieldType::Attachment) own.taint = Taint::Attachment;
    // System fields are left out of the list of fields read.
    if (!field->system) own.fields_read.push_back(field->key);
    if (n == 2) return own;
    if (n == 3 && field->type == FieldType::Link) {
      // The result has the far field's type but also records the link as read:
      // "$record.customer.name" has the type of name and, unless customer is a system field, lists
      // customer in fields_read. This holds even if the far field could not be resolved.
      TypedExpr hop = linked_field(field->to.value_or(std::string()), parts_[2]);
      merge_typed(hop, own);
      return hop;
    }
    // Reached with a fourth part, or with a third part after a field that is not a link.
    return flagged(FindingCode::LinkDerefDepth);
  }

  // `$record.<link>.<field>`: a field of one of the manifest's own record
  // types, or of a built-in link target; only general fields may be read.
  TypedExpr linked_field(const std::string& target, std::string_view key) {
    // The manifest's own types are searched first, so one of them hides a built-in target of the
    // same name. A field missing from it is unresolved, without trying the catalogue.
    if (const RecordType* own = find_record_type(context_.manifest.records, target)) {
      const Field* field = find_field(*own, key);
      if (!field) return unresolved();
      if (field->field_class != FieldClass::General) return flagged(FindingCode::MaskedInExpr);
      return reference_typed(field_expr_type(*field));
    }
    const LinkTarget* built_in = find_link_target(context_.catalogue, target);
    if (!built_in) return unresolved();
    for (const TargetField& field : built_in->fields) {
      if (field.key != key) continue;
      if (field.field_class != kGeneralClass) return flagged(FindingCode::MaskedInExpr);
      TypedExpr result = reference_typed(catalogue_expr_type(field.type, field.to));
      result.taint = field.taint;
      return result;
    }
    return unresolved();
  }

  // For a step that creates a record, "$steps.s" is the record and "$steps.s.id" a reference to
  // it; anything longer or other is unresolved. For a step that calls an op, both forms give a
  // reference to what the op creates, and other third parts are looked up among its results.
  TypedExpr step_reference() {
    const auto step = context_.steps.find(parts_[1]);
    if (step == context_.steps.end()) return unresolved();
    const std::size_t n = parts_.size();
    const bool names_id = n == 3 && parts_[2] == "id";
    if (step->second.creates) {
      const std::string& type = *step->second.creates;
      if (n == 2) return reference_typed(ExprType::record(type));
      return names_id ? reference_typed(ExprType::ref(type)) : unresolved();
    }
    const Op* op = step->second.call;
    if (!op || n > 3) return unresolved();
    // Tested before the results, so a result named "id" is not reached. An op that creates nothing
    // gives a reference of kind "?".
    if (n == 2 || names_id) {
      return reference_typed(ExprType::ref(op->creates.value_or(std::string(kUnknownRefKind))));
    }
    for (const OpResult& result : op->result) {
      if (result.name != parts_[2]) continue;
      TypedExpr field = reference_typed(catalogue_expr_type(result.type, result.to));
      // merge_typed carries this flag up to an enclosing list.
      field.engine_figure = result.figure;
      return field;
    }
    return unresolved();
  }

  ExprContext& context_;
  std::string_view reference_;
  const std::string& pointer_;
  std::vector<std::string_view> parts_;
};

}  // namespace

TypedExpr resolve_reference(ExprContext& context, std::string_view reference,
                            const std::string& pointer) {
  return ReferenceResolver(context, reference, pointer).resolve();
}

}  // namespace tavoro::ext
