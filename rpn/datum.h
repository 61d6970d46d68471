// Datums, the values of the RPN language, and the DataStack they live on.
//
// A Datum is a Sort letter with the value it owns: "a" a number (a BigNum),
// "t" a text of at most 255 characters (a Text buffer), "q" a Qvar name
// (held inside the Datum), "b" a Boolean, "0" empty. The DataStack is a
// singly linked list of StackNodes whose first node is the top; a
// DataStack variable is the pointer to that node, null when empty.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "console/text_limit.h"
#include "engine/bignum.h"

namespace quelbrim {

// A text buffer with room for 255 characters: one length byte and the
// characters, 256 bytes in all, obtained from the machine's heap.
struct Text {
  static constexpr int kCapacity = static_cast<int>(kTextLimit);
  uint8_t Len = 0;
  char Ch[kCapacity];

  std::string_view View() const { return {Ch, Len}; }
  // Copies at most 255 characters of `s`.
  void Assign(std::string_view s) {
    Len = static_cast<uint8_t>(s.size() > kCapacity ? kCapacity : s.size());
    std::memcpy(Ch, s.data(), Len);
  }
};
static_assert(sizeof(Text) == 256);

struct Datum {
  char Sort = '0';         // 'a', 't', 'q', 'b' or '0'
  BigNum* Num = nullptr;   // Sort 'a' (may be null: owns nothing)
  Text* Txt = nullptr;     // Sort 't' (may be null: owns nothing)
  char Name[3] = {};       // Sort 'q': up to 3 characters as typed
  uint8_t NameLen = 0;
  bool Flag = false;       // Sort 'b'

  std::string_view NameView() const { return {Name, NameLen}; }
  void SetName(std::string_view s) {
    NameLen = static_cast<uint8_t>(s.size() > 3 ? 3 : s.size());
    std::memcpy(Name, s.data(), NameLen);
  }
};

struct StackNode {
  StackNode* Next = nullptr;  // the node below, null at the bottom
  Datum D;
  // The entry's identity: a number its machine gives no other entry, so that
  // a new entry at a freed entry's address is still told apart from it.
  uint64_t Serial = 0;
};

using DataStack = StackNode*;

// The Datum at depth `depth` (0 = top), or null when the stack is shorter.
inline StackNode* NodeAt(StackNode* top, int64_t depth) {
  while (top != nullptr && depth > 0) {
    top = top->Next;
    --depth;
  }
  return top;
}

}  // namespace quelbrim
