// The moves that the dispatcher makes in the self-organising CommandList
// while a procedure's pieces run, replayed without running them.
//
// Operate finds the first node that holds a name, runs the command and then
// moves the entry now held by that node one place toward the head; calls
// nested inside a command (the passes of a loop) move entries in between.
// Enter and Leave are those two halves; Call is a command with no commands
// inside it. The moves are made on a copy of the list's order, which Apply
// writes back (without allocating) once the procedure's result is certain.
// A loop of many passes soon brings the list into an order it has had
// before, after which the passes only go round that cycle: Repeat jumps to
// the order the remaining passes would end in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "rpn/machine.h"

namespace quelbrim {

class CommandMoves {
 public:
  explicit CommandMoves(const Machine& m);

  // The position of the first entry of the name (the list's length if none).
  std::size_t Enter(std::string_view name) const;
  void Leave(std::size_t node);
  void Call(std::string_view name) { Leave(Enter(name)); }

  // Runs `pass` (which makes the moves of one pass) `count` times.
  template <typename Pass>
  void Repeat(uint64_t count, Pass pass);

  // Writes the order into the machine's list.
  void Apply(Machine& m) const;

 private:
  using Order = std::vector<const CommandEntry*>;
  // The index of an earlier order equal to the last one, or -1.
  static int64_t EarlierCopy(const std::vector<Order>& orders);

  Order order_;
};

// Whether the first CommandList entry of each name is the built-in row of
// that name (no user word hides it), so that the pieces would call exactly
// the built-in commands.
bool BuiltinsInCharge(const Machine& m, std::initializer_list<std::string_view> names);

template <typename Pass>
void CommandMoves::Repeat(uint64_t count, Pass pass) {
  std::vector<Order> orders{order_};
  for (uint64_t done = 0; done < count;) {
    pass();
    ++done;
    orders.push_back(order_);
    const int64_t earlier = EarlierCopy(orders);
    if (earlier < 0) continue;
    const auto cycle = static_cast<uint64_t>(static_cast<int64_t>(orders.size()) - 1 - earlier);
    const uint64_t rest = (count - done) % cycle;
    order_ = orders[static_cast<std::size_t>(earlier + static_cast<int64_t>(rest))];
    return;
  }
}

}  // namespace quelbrim
