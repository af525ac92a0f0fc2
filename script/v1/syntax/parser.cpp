/*
 * Runs the token stream through an LR table on two stacks: FeedTrial decides whether a token fits,
 * and FeedTree runs the tree actions for it later. Parse keeps the tokens between the two in the
 * context's queue, so Recover can still change them before a tree node is built from them. A
 * repair edits the front of that queue and calls Replay, which checks the result on a trial stack
 * reset to the tree stack. A repair that fails puts the queue back, so the next one starts from
 * the same tokens.
 */
#include "script/v1/syntax/parser_internal.h"

#include <algorithm>

#include "platform/debug/check.h"
#include "script/v1/errors/errors.h"

namespace qor_script_v1 {

namespace {

// The repair candidates in the order they are tried.
const std::vector<Token>& Candidates() {
  static const std::vector<Token> candidates = [] {
    std::vector<Token> list;
    for (const char16_t* op : kOperatorTable) list.push_back({TokenKind::Operator, op, 0});
    list.push_back({TokenKind::Identifier, u"符号", 0});
    list.push_back({TokenKind::Number, u"0", 0});
    for (const char16_t* keyword : kKeywordTable) list.push_back({TokenKind::Keyword, keyword, 0});
    return list;
  }();
  return candidates;
}

// What 0x1103 names as expected for a candidate.
const char16_t* ExpectedText(const Token& candidate) {
  if (candidate.kind == TokenKind::Identifier) return u"字符串或标识符";
  if (candidate.kind == TokenKind::Number) return u"数字";
  return candidate.text.c_str();
}

}  // namespace

int32_t TrialStack::Top() const {
  if (!overlay_.empty()) return overlay_.back();
  QOR_DCHECK(depth_ <= base_->size());
  return depth_ > 0 && depth_ <= base_->size() ? (*base_)[depth_ - 1].state : -1;
}

// Takes from the overlay first and only then lowers depth_, leaving the tree stack itself
// untouched. With 2 overlay states and depth 5, Pop(3) empties the overlay and leaves depth 4.
bool TrialStack::Pop(size_t n) {
  const size_t from_overlay = std::min(n, overlay_.size());
  overlay_.resize(overlay_.size() - from_overlay);
  n -= from_overlay;
  if (n > depth_) {
    depth_ = 0;
    return false;
  }
  depth_ -= n;
  return true;
}

Parser::Parser() : grammar_(BuildGrammar()), table_(BuildParseTables()) {}

unsigned Parser::Parse(SourceCode& source, ParseContext& context, std::shared_ptr<ParseTree>& tree) {
  context_ = &context;
  tokens_read_ = 0;
  repair_steps_ = 0;
  context.tree_stack.clear();
  context.token_queue.clear();
  context.tree_stack.push_back({Token{kNonterminalKind, u"", 0}, -1, nullptr, 0});
  // Must follow the push of the bottom entry: Reset records the stack's size, and a depth of 0
  // would make Top give -1 instead of the start state 0.
  context.trial_stack.Reset(context.tree_stack);

  Lexer lexer(source);
  TreeBuilder builder(context.tree_stack);
  Token current;
  unsigned errors = 0;
  while (current.kind != TokenKind::End) {
    lexer.Next(current);
    ++tokens_read_;
    const bool ok = FeedTrial(current, &lexer);
    context.token_queue.push_back(current);
    if (!ok) {
      ++errors;
      // With 6 tokens queued before the refused one, the queue grows to at most 11 here. Reading
      // stops at End, so nothing is read past it.
      for (int i = 0; i < kLookAhead && current.kind != TokenKind::End; ++i) {
        lexer.Next(current);
        ++tokens_read_;
        context.token_queue.push_back(current);
      }
      // A successful repair has already replayed the queued tokens through the trial stack, so the
      // main loop goes on without feeding them again.
      if (!Recover(builder)) {
        Errors::Instance().Report(ErrorEntryOf(0x1101), context.client, context.task_id,
                                  static_cast<unsigned>(current.line));
        return errors;
      }
    }
    while (context.token_queue.size() > kLag) {
      FeedTree(context.token_queue.front(), builder);
      context.token_queue.pop_front();
    }
  }
  while (!context.token_queue.empty()) {
    FeedTree(context.token_queue.front(), builder);
    context.token_queue.pop_front();
  }
  tree = builder.Result();
  return errors;
}

// A refused token may already have caused reductions, so after false the trial stack is not as it
// was before the call; Replay resets it before feeding it again.
bool Parser::FeedTrial(const Token& token, Lexer* lexer) {
  if (token.kind == TokenKind::Comment) return true;
  const int terminal = TerminalIndex(token.kind, token.text);
  TrialStack& stack = context_->trial_stack;
  for (;;) {
    if (!lexer) ++repair_steps_;
    const int32_t state = stack.Top();
    const int32_t target = table_.ShiftIndex(state, terminal);
    if (target >= 0) {
      stack.Push(target);
      return true;
    }
    const ParseState* s = table_.State(state);
    if (!s || s->reduction_nonterminal == kNoReduction || s->reduction_nonterminal < 0) return false;
    const int32_t n = s->reduction_nonterminal;
    // A replay passes no lexer, since the lexer has already read past the queued tokens.
    if (n == kIndicatorHeader && lexer) lexer->BeginRawText();
    if (!stack.Pop(grammar_.alternatives[n][s->reduction_alternative].size())) return false;
    stack.Push(table_.Goto(stack.Top(), n));
  }
}

bool Parser::FeedTree(Token& token, TreeBuilder& builder) {
  if (token.kind == TokenKind::Comment) return true;
  const int terminal = TerminalIndex(token.kind, token.text);
  ParseStack& stack = context_->tree_stack;
  for (;;) {
    const int32_t state = stack.back().state;
    const int32_t target = table_.ShiftIndex(state, terminal);
    if (target >= 0) {
      // The move takes the text out of the caller's token, so terminal is computed before it and
      // the callers drop the queue entry afterwards.
      stack.push_back({std::move(token), -1, nullptr, target});
      return true;
    }
    const ParseState* s = table_.State(state);
    if (!s || s->reduction_nonterminal == kNoReduction || s->reduction_nonterminal < 0) return false;
    const int32_t n = s->reduction_nonterminal;
    // The bottom entry never goes: a reduction finds its symbols above it.
    if (stack.size() <= grammar_.alternatives[n][s->reduction_alternative].size()) return false;
    builder.Reduce(n, s->reduction_alternative);
    // Goto reads the top entry after Reduce, so it depends on Reduce having removed the
    // alternative's symbols.
    stack.push_back(
        {Token{kNonterminalKind, u"", 0}, n, builder.Result(), table_.Goto(stack.back().state, n)});
  }
}

bool Parser::Replay() {
  // The budget is checked between replays, so the one that crosses it still runs on. For 1000
  // tokens read it is 4194304 + 256000 = 4450304 steps.
  if (repair_steps_ > kRepairStepsBase + kRepairStepsPerToken * tokens_read_) return false;
  context_->trial_stack.Reset(context_->tree_stack);
  for (const Token& token : context_->token_queue) {
    if (!FeedTrial(token, nullptr)) return false;
  }
  return true;
}

bool Parser::Recover(TreeBuilder& builder) {
  std::deque<Token>& queue = context_->token_queue;
  while (!queue.empty()) {
    if (TryCandidates(Repair::kReplace)) return true;
    if (TryCandidates(Repair::kInsert)) return true;
    if (RepairDelete()) return true;
    // The tree stack moves on by this token, so the next Replay starts behind it and repairs are
    // tried at the new front.
    FeedTree(queue.front(), builder);
    queue.pop_front();
  }
  // Reached only when the replays ran out of steps (a deletion of the last
  // token otherwise succeeds). Inserting after the last token would name a
  // following token that is not there: no repair.
  return false;
}

bool Parser::TryCandidates(Repair repair) {
  const int32_t line = context_->token_queue.front().line;
  Token candidate;
  for (const Token& c : Candidates()) {
    candidate.kind = c.kind;
    candidate.text = c.text;
    candidate.line = line;
    if (repair == Repair::kReplace ? RepairReplace(candidate) : RepairInsert(candidate)) return true;
  }
  return false;
}

bool Parser::RepairReplace(const Token& candidate) {
  Token& front = context_->token_queue.front();
  Token replaced = std::move(front);
  front = candidate;
  if (Replay()) {
    Errors::Instance().Report(ErrorEntryOf(0x1103), context_->client, context_->task_id,
                              static_cast<unsigned>(replaced.line), replaced.text.c_str(),
                              ExpectedText(candidate));
    return true;
  }
  context_->token_queue.front() = std::move(replaced);
  return false;
}

// Recover gets here only with a non-empty queue, so queue[1] is the old front: x, y becomes c, x,
// y, and the message names c and x.
bool Parser::RepairInsert(const Token& candidate) {
  std::deque<Token>& queue = context_->token_queue;
  queue.push_front(candidate);
  if (Replay()) {
    Errors::Instance().Report(ErrorEntryOf(0x1102), context_->client, context_->task_id,
                              static_cast<unsigned>(candidate.line), candidate.text.c_str(),
                              queue[1].text.c_str());
    return true;
  }
  queue.pop_front();
  return false;
}

bool Parser::RepairDelete() {
  std::deque<Token>& queue = context_->token_queue;
  Token removed = std::move(queue.front());
  queue.pop_front();
  if (Replay()) {
    Errors::Instance().Report(ErrorEntryOf(0x1104), context_->client, context_->task_id,
                              static_cast<unsigned>(removed.line), removed.text.c_str());
    return true;
  }
  queue.push_front(std::move(removed));
  return false;
}

}  // namespace qor_script_v1
