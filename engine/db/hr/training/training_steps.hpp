// What the training sources share: the words of the two states, the run of one
// step in its write transaction, and the limits of the texts people type.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/result.hpp"
#include "db/base/books_context.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/hr/training/training.hpp"

namespace tavoro::db {

inline constexpr std::size_t kTrainingTitleBytes = 120;
inline constexpr std::size_t kTrainingNoteBytes = 2000;
inline constexpr std::size_t kTrainingActionNoteBytes = 1000;

std::string_view training_session_status_word(TrainingSessionStatus status);
std::string_view training_attendance_status_word(TrainingAttendanceStatus status);

inline std::string training_trimmed(std::string_view text) {
  return std::string(trim_white_space(text));
}

// The id of a row that belongs to a pair of records: the first, a colon, the second.
inline std::string paired_id(std::string_view first, std::string_view second) {
  return std::string(first) + ":" + std::string(second);
}

}  // namespace tavoro::db
