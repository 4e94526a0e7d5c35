// How a stored file may be shown back to the user. The declared type is only
// what the uploader said; a file is shown inside the interface only when it is
// an image or PDF whose leading bytes agree with that type. Anything else (SVG,
// HTML, scripts, office files, a PNG that is really HTML) is offered as a
// download under a type no view can run, so a file never runs in the
// interface's own origin.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace tavoro::db {

inline constexpr std::string_view kDownloadContentType = "application/octet-stream";

enum class AttachmentDisposition : std::uint8_t { Inline, Download };

struct AttachmentView {
  AttachmentDisposition disposition = AttachmentDisposition::Download;
  // The type to serve the bytes under: the canonical image or PDF type when
  // shown inline, else kDownloadContentType.
  std::string_view content_type = kDownloadContentType;

  bool operator==(const AttachmentView&) const = default;
};

// The declared type is compared without regard to ASCII letter case.
AttachmentView attachment_view(std::string_view declared_mime, std::span<const std::uint8_t> bytes);

// "inline" or "attachment", the words of a Content-Disposition header.
std::string_view disposition_word(AttachmentDisposition disposition);

}  // namespace tavoro::db
