/*
 * Copies the entry pointers of the CommandList into a vector in node order, swaps neighbours in
 * that copy, and later stores the pointers back into the same nodes, which are never relinked.
 * BuiltinsInCharge works apart from this and only reads the live list.
 */
#include "commands/command_moves.h"

#include <algorithm>
#include <utility>

#include "commands/command_table.h"

namespace quelbrim {

CommandMoves::CommandMoves(const Machine& m) {
  for (const CommandNode* node = m.CommandListHead(); node != nullptr; node = node->Next) {
    order_.push_back(node->Entry);
  }
}

std::size_t CommandMoves::Enter(std::string_view name) const {
  std::size_t i = 0;
  while (i < order_.size() && order_[i]->TLA != name) ++i;
  return i;
}

void CommandMoves::Leave(std::size_t node) {
  // Position 0 has no place to move to, and the upper bound turns the length that Enter gives for
  // an unknown name into no move.
  if (node > 0 && node < order_.size()) std::swap(order_[node], order_[node - 1]);
}

void CommandMoves::Apply(Machine& m) const {
  std::size_t i = 0;
  for (CommandNode* node = m.CommandListHead(); node != nullptr; node = node->Next) {
    // order_ is indexed without a check, so the list must not have grown since the constructor
    // copied it.
    node->Entry = order_[i++];
  }
}

int64_t CommandMoves::EarlierCopy(const std::vector<Order>& orders) {
  const Order& last = orders.back();
  // The last order itself is left out, or it would match itself and Repeat would see a cycle of
  // length 0.
  for (std::size_t i = 0; i + 1 < orders.size(); ++i) {
    if (orders[i] == last) return static_cast<int64_t>(i);
  }
  return -1;
}

bool BuiltinsInCharge(const Machine& m, std::initializer_list<std::string_view> names) {
  const std::span<const CommandEntry> table = CommandTable();
  for (std::string_view name : names) {
    const CommandNode* node = m.CommandListHead();
    while (node != nullptr && node->Entry->TLA != name) node = node->Next;
    if (node == nullptr) return false;
    const CommandEntry* entry = node->Entry;
    // Rows are matched by address, not by name, so a user word with a built-in's name is still
    // told apart.
    if (std::none_of(table.begin(), table.end(),
                     [entry](const CommandEntry& row) { return &row == entry; })) {
      return false;
    }
  }
  return true;
}

}  // namespace quelbrim
