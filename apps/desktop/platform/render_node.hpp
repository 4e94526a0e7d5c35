// Whether this machine has a GPU the web view can draw with: a DRM render node
// that the program may open. Without one, WebKit's accelerated drawing runs its
// GL on Mesa's software rasteriser, which compiles every new shader with LLVM
// as the first frames are drawn; the window's first screens then waited one to
// three seconds for their frames, where drawing without compositing paints them
// at once.
#pragma once

#include <filesystem>

namespace tavoro::desktop::platform {

inline constexpr const char* kRenderNodeFolder = "/dev/dri";

// True when `folder` holds a render node ("renderD…") that can be opened for
// reading and writing.
bool has_render_node(const std::filesystem::path& folder);

}  // namespace tavoro::desktop::platform
