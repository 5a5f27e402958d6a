#pragma once

// The hot keys of tests: combinations listed in Taken belong to "another
// program" and fail to register; Press emits Pressed for a registered one.
//
// GUI thread only.

#include <QList>
#include <map>

#include "hotkeys/GlobalHotKeys.h"

namespace palvo::hotkeys {

class FakeGlobalHotKeys : public GlobalHotKeys {
  Q_OBJECT

 public:
  using GlobalHotKeys::GlobalHotKeys;

  bool Available() const override { return available; }
  bool Register(int id, QKeyCombination keys) override;
  void Unregister(int id) override;
  void UnregisterAll() override;

  // True when a registered combination was pressed.
  bool Press(QKeyCombination keys);
  // The combinations held now, by id.
  const std::map<int, QKeyCombination>& Held() const { return m_held; }

  bool available = true;
  QList<QKeyCombination> taken;
  // Every Register call, successful or not.
  int registerCalls = 0;

 private:
  std::map<int, QKeyCombination> m_held;
};

}  // namespace palvo::hotkeys
