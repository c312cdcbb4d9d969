// Keeps the drawing library non-empty while it has no other sources.
namespace quivertane::platform { void ui_library_anchor() {} }
