/*
 * Decides whether a frame must be presented by serialising its draw data and framebuffer size into
 * bytes and comparing them with the bytes of the last presented frame. The two buffers are swapped
 * instead of copied, so last_ always holds the presented frame and next_ is reused as scratch.
 */
#include "platform/frame_skip.h"

#include <cstring>
#include <utility>

#include <imgui.h>

namespace quivertane {

namespace {

template <class T>
void put(std::vector<uint8_t>& out, const T& v) {
  const size_t at = out.size();
  out.resize(at + sizeof v);
  std::memcpy(out.data() + at, &v, sizeof v);
}

template <class T>
void put_all(std::vector<uint8_t>& out, const ImVector<T>& v) {
  // The count goes first, so lists whose bytes happen to run together differently still serialise
  // differently.
  put(out, v.Size);
  const size_t bytes = static_cast<size_t>(v.Size) * sizeof(T);
  const size_t at = out.size();
  out.resize(at + bytes);
  if (bytes) std::memcpy(out.data() + at, v.Data, bytes);
}

// Field by field: structs would bring their padding, whose bytes are not part of the picture.
void serialise(const ImDrawData& d, int fw, int fh, std::vector<uint8_t>& out) {
  out.clear();
  put(out, fw);
  put(out, fh);
  put(out, d.DisplayPos);
  put(out, d.DisplaySize);
  put(out, d.FramebufferScale);
  put(out, d.CmdListsCount);
  for (int n = 0; n < d.CmdListsCount; ++n) {
    const ImDrawList& list = *d.CmdLists[n];
    put_all(out, list.VtxBuffer);  // ImDrawVert is pos, uv, col: no padding
    put_all(out, list.IdxBuffer);
    put(out, list.CmdBuffer.Size);
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      put(out, cmd.ClipRect);
      put(out, cmd.TextureId);
      put(out, cmd.VtxOffset);
      put(out, cmd.IdxOffset);
      put(out, cmd.ElemCount);
      put(out, cmd.UserCallback);
      put(out, cmd.UserCallbackData);
    }
  }
}

}  // namespace

bool PresentedFrame::needs_present(const ImDrawData& draw_data, int fw, int fh, bool exposed) {
  serialise(draw_data, fw, fh, next_);
  // A skipped frame leaves last_ untouched, so later frames are still compared with what is on
  // screen.
  if (have_last_ && !exposed && next_ == last_) return false;
  std::swap(last_, next_);
  have_last_ = true;
  return true;
}

}  // namespace quivertane
