// INS: user-defined words. A word is a CommandEntry with Native 0 whose
// code and description are the text buffers taken over from the DataStack.
#include <algorithm>
#include <new>

#include "rpn/machine.h"

namespace quelbrim {

struct Machine::UserWord {
  CommandEntry entry;
  char tla[3];
  char paracheck[12];
  char io[30];
  Text* code = nullptr;   // taken over, never freed while the machine lives
  Text* words = nullptr;
  UserWord* older = nullptr;
};

namespace {

// Copies at most `cap` characters of the top text into `dst`; yields the view.
std::string_view CopyPrefix(const Datum& d, char* dst, std::size_t cap) {
  std::string_view s = d.Txt != nullptr ? d.Txt->View() : std::string_view();
  std::size_t n = std::min(s.size(), cap);
  std::copy_n(s.data(), n, dst);
  return {dst, n};
}

// Takes the top text buffer over from its Datum.
Text* TakeText(Datum& d) {
  Text* t = d.Txt;
  d.Txt = nullptr;
  return t;
}

std::string_view ViewOf(const Text* t) { return t != nullptr ? t->View() : std::string_view(); }

}  // namespace

bool Machine::AddUserWord(DataStack& stack) {
  // Node and entry are both obtained before the node is linked, so a failure
  // leaves the CommandList as it was.
  void* node_block = heap().Obtain(sizeof(CommandNode));
  void* word_block = node_block ? heap().Obtain(sizeof(UserWord)) : nullptr;
  if (word_block == nullptr) {
    if (node_block != nullptr) heap().Return(node_block, sizeof(CommandNode));
    Say(" Heap: in FINS,");
    return false;
  }
  auto* word = new (word_block) UserWord();
  word->older = user_words_;
  user_words_ = word;
  auto* node = new (node_block) CommandNode();
  node->Entry = &word->entry;
  node->Next = head_;
  if (head_ != nullptr) head_->Prev = node;
  head_ = node;
  ++list_epoch_;  // the new word may hide a command cut programs have found

  CommandEntry& e = word->entry;
  e.Native = 0;
  e.IO = CopyPrefix(stack->D, word->io, sizeof word->io);
  if (!Pop(stack)) return Say(" in FINS,"), false;
  word->words = TakeText(stack->D);
  e.Words = ViewOf(word->words);
  if (!Pop(stack)) return Say(" in FINS,"), false;
  e.Paracheck = CopyPrefix(stack->D, word->paracheck, sizeof word->paracheck);
  if (!Pop(stack)) return Say(" in FINS,"), false;
  word->code = TakeText(stack->D);
  e.Code = ViewOf(word->code);
  if (!Pop(stack)) return Say(" in FINS,"), false;
  e.TLA = CopyPrefix(stack->D, word->tla, sizeof word->tla);
  if (!Pop(stack)) return Say(" in FINS,"), false;
  return true;
}

void Machine::ReleaseUserWords() {
  while (user_words_ != nullptr) {
    UserWord* word = user_words_;
    user_words_ = word->older;
    FreeText(word->code);
    FreeText(word->words);
    word->~UserWord();
    heap().Return(word, sizeof(UserWord));
  }
}

}  // namespace quelbrim
