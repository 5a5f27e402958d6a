#pragma once

// One state change per machine.
//
// An object with a state machine (a file transfer, a call, a conference
// seat) changes its state in one place only: its SetState, which asks the
// machine's StateMoves. The table lists every move the machine may make; a
// state with no move out is final and is never left. A move the table does
// not list is refused: the state stays as it was and the refusal is logged
// with the machine's name, the object and both states. Such a move is our own
// fault (a path that should not have tried it); outside input is judged
// before it reaches a state change. Staying in a state is no move and always
// allowed.
//
// States are the values 0 to N-1 of the machine's enum. A StateMoves is
// constant once built and may be read by any thread; the state it guards
// belongs to its owner, under the owner's lock.

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string_view>

namespace Fundara {

namespace detail {
void LogRefusedMove(const char* machine, std::string_view object, int from, int to, bool fromFinal);
}  // namespace detail

template <std::size_t N>
class StateMoves {
 public:
  struct Transition {
    int from;
    int to;
  };

  constexpr StateMoves(const char* machine, std::initializer_list<Transition> moves) : m_machine(machine) {
    for (const Transition& move : moves) {
      if (InRange(move.from) && InRange(move.to)) m_allowed[Index(move.from)][Index(move.to)] = true;
    }
  }

  constexpr bool Allows(int from, int to) const {
    if (!InRange(from) || !InRange(to)) return false;
    return from == to || m_allowed[Index(from)][Index(to)];
  }

  constexpr bool IsFinal(int state) const {
    if (!InRange(state)) return false;
    for (std::size_t to = 0; to < N; ++to) {
      if (to != Index(state) && m_allowed[Index(state)][to]) return false;
    }
    return true;
  }

  // Sets state to `to` when the table allows the move; otherwise logs it,
  // naming the object (a file id, a user id), and leaves state as it is.
  // True when state is `to` afterwards.
  bool Move(int& state, int to, std::string_view object) const {
    if (!Allows(state, to)) {
      detail::LogRefusedMove(m_machine, object, state, to, IsFinal(state));
      return false;
    }
    state = to;
    return true;
  }

  const char* Machine() const { return m_machine; }

 private:
  static constexpr bool InRange(int state) { return state >= 0 && static_cast<std::size_t>(state) < N; }
  static constexpr std::size_t Index(int state) { return static_cast<std::size_t>(state); }

  const char* m_machine;
  std::array<std::array<bool, N>, N> m_allowed{};
};

}  // namespace Fundara
