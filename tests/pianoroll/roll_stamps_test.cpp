#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <vector>

#include "pianoroll/roll_stamps.h"
#include "support/headless_gui.h"
#include "widgets/fonts.h"

namespace quivertane {
namespace {

// Paints with `copied` into a window's draw list and with `direct` (the toolkit's own calls)
// into a list like it, and expects the same triangles in the same order, with the same colours
// and texture places, and every corner within a thousandth of a pixel of the toolkit's (its
// edge normals come from an approximate square root, so they differ that much with the size).
void expect_same_shapes(const std::function<void(ImDrawList*)>& copied,
                        const std::function<void(ImDrawList*)>& direct) {
  std::vector<ImDrawVert> got_vtx, want_vtx;
  std::vector<unsigned> got_idx, want_idx;
  test::HeadlessGui gui;
  gui.frame([&](GuiContext&) {
    ImGui::Begin("stamps");
    ImDrawList* dl = ImGui::GetWindowDrawList();
    ImDrawList reference(dl->_Data);
    reference._ResetForNewFrame();
    reference.Flags = dl->Flags;
    reference.PushClipRectFullScreen();
    reference.PushTextureID(dl->_CmdHeader.TextureId);
    const int first_vtx = dl->VtxBuffer.Size, first_idx = dl->IdxBuffer.Size;
    const unsigned first_index = dl->_VtxCurrentIdx;
    dl->PushClipRectFullScreen();  // as the reference: text outside a clip rectangle is left out
    copied(dl);
    dl->PopClipRect();
    direct(&reference);
    got_vtx.assign(dl->VtxBuffer.begin() + first_vtx, dl->VtxBuffer.end());
    want_vtx.assign(reference.VtxBuffer.begin(), reference.VtxBuffer.end());
    for (int i = first_idx; i < dl->IdxBuffer.Size; ++i) got_idx.push_back(dl->IdxBuffer[i] - first_index);
    want_idx.assign(reference.IdxBuffer.begin(), reference.IdxBuffer.end());
    ImGui::End();
  });
  ASSERT_EQ(got_vtx.size(), want_vtx.size());
  EXPECT_EQ(got_idx, want_idx);
  for (size_t i = 0; i < want_vtx.size(); ++i) {
    const ImDrawVert &got = got_vtx[i], &want = want_vtx[i];
    ASSERT_NEAR(got.pos.x, want.pos.x, 1e-3) << "vertex " << i;
    ASSERT_NEAR(got.pos.y, want.pos.y, 1e-3) << "vertex " << i;
    ASSERT_EQ(got.uv.x, want.uv.x) << "vertex " << i;
    ASSERT_EQ(got.uv.y, want.uv.y) << "vertex " << i;
    ASSERT_EQ(got.col, want.col) << "vertex " << i;
  }
}

TEST(RollStamps, CopiedBadgesAreTheToolkitsShapes) {
  const BadgeColours colours{IM_COL32_WHITE, IM_COL32(0, 122, 255, 90), IM_COL32(0, 122, 255, 255),
                             IM_COL32(28, 28, 30, 255)};
  // Full and shrunk corners, no bar, the same short bar twice, odd pixel places.
  const float levels[] = {12, 9.6f, 8, 7.99f, 6.1f, 3, 2.5f, 1.2f, 0, 6.1f, 11.999f};
  const auto badges = [&](const std::function<void(ImVec2, ImVec2, float)>& paint) {
    for (int i = 0; i < 11; ++i) {
      const ImVec2 a(200.37f + 2.16f * static_cast<float>(i), 101.5f + 15 * static_cast<float>(i % 3));
      paint(a, ImVec2(a.x + 12, a.y + 12), levels[i]);
    }
  };
  ImFont* font = nullptr;
  expect_same_shapes(
      [&](ImDrawList* dl) {
        font = text_font(BADGE_LETTER_SIZE);
        BadgePainter painter(dl, colours, font);
        badges([&](ImVec2 a, ImVec2 b, float level) { painter.paint(dl, a, b, level); });
      },
      [&](ImDrawList* dl) {
        badges([&](ImVec2 a, ImVec2 b, float level) { paint_badge_shapes(dl, a, b, level, colours, font); });
      });
}

TEST(RollStamps, CopiedSelectedNotesAreTheToolkitsShapes) {
  const ImU32 fill = IM_COL32(0, 122, 255, 255), outline = IM_COL32(28, 28, 30, 255);
  // Square narrow notes (down to ones too thin to copy), rounded ones from the narrowest that
  // keeps its corners, and one too narrow for them.
  struct Case {
    float width, radius;
  };
  const Case cases[] = {{1.8f, 0}, {1.5f, 0}, {0.7f, 0}, {0, 0}, {2.99f, 0}, {11, 4}, {22.5f, 4}, {637.3f, 4}, {7, 4}};
  const auto notes = [&](const std::function<void(ImVec2, ImVec2, float)>& paint) {
    float x = 90.25f;
    for (const Case& c : cases) {
      paint(ImVec2(x, 300.5f), ImVec2(x + c.width, 313.5f), c.radius);
      x += c.width + 3.3f;
    }
  };
  expect_same_shapes(
      [&](ImDrawList* dl) {
        SelectedNotePainter painter(dl, fill, outline, 4);
        notes([&](ImVec2 a, ImVec2 b, float radius) { painter.paint(dl, a, b, radius); });
      },
      [&](ImDrawList* dl) {
        notes([&](ImVec2 a, ImVec2 b, float radius) { paint_selected_note_shapes(dl, a, b, radius, fill, outline); });
      });
}

}  // namespace
}  // namespace quivertane
