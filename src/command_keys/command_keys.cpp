/*
 * Implements the key-data helpers. A compile-time check guards the KEYED table, chord_matches
 * tests a binding against a key press, with_keys fills "{}" placeholders with key texts, and
 * typed_text gives a command's typed character as UTF-8.
 */
#include "command_keys/command_keys.h"

#include <iterator>

#include "text/utf8.h"

namespace quivertane {

// Listed in CommandId order, each command once, and a key text only with a key to it.
static_assert([] {
  for (size_t i = 0; i < std::size(command_key_data::KEYED); ++i) {
    const CommandKeys& k = command_key_data::KEYED[i];
    if (k.id >= CommandId::Count || (i > 0 && k.id <= command_key_data::KEYED[i - 1].id)) return false;
    if (k.key_text.empty() || (k.keys[0].key == Key::Unknown && k.typed == 0)) return false;
  }
  return true;
}());

bool chord_matches(const KeyChord& chord, Key key, const Modifiers& mods) {
  // Any accepts either state; Held needs the modifier down and NotHeld needs it up. Ctrl is read
  // through mods.command().
  auto satisfied = [](Need need, bool held) { return need == Need::Any || (need == Need::Held) == held; };
  return chord.key != Key::Unknown && chord.key == key && satisfied(chord.ctrl, mods.command()) &&
         satisfied(chord.shift, mods.shift);
}

std::string with_keys(std::string_view pattern, std::initializer_list<CommandId> ids) {
  std::string out;
  const CommandId* next = ids.begin();
  for (size_t i = 0; i < pattern.size(); ++i) {
    // Extra "{}" pairs are copied as they are and extra ids are ignored: with_keys("{} or {}",
    // {Undo}) gives "Ctrl+Z or {}".
    if (next != ids.end() && pattern.compare(i, 2, "{}") == 0) {
      out += key_text(*next++);
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

std::string typed_text(CommandId id) {
  std::string out;
  // A typed value of 0 means no character, so the result is then empty.
  if (const char32_t ch = command_keys(id).typed) append_utf8(out, ch);
  return out;
}

}  // namespace quivertane
