#include "hotkeys/FakeGlobalHotKeys.h"

namespace palvo::hotkeys {

bool FakeGlobalHotKeys::Register(int id, QKeyCombination keys) {
  ++registerCalls;
  // Runs before the checks, so a refused call still leaves the id holding nothing.
  Unregister(id);
  if (!available || taken.contains(keys)) return false;
  for (const auto& [heldId, held] : m_held) {
    if (held == keys) return false;
  }
  m_held[id] = keys;
  return true;
}

void FakeGlobalHotKeys::Unregister(int id) { m_held.erase(id); }

void FakeGlobalHotKeys::UnregisterAll() { m_held.clear(); }

bool FakeGlobalHotKeys::Press(QKeyCombination keys) {
  for (const auto& [id, held] : m_held) {
    if (held == keys) {
      Q_EMIT Pressed(id);
      return true;
    }
  }
  return false;
}

}  // namespace palvo::hotkeys
