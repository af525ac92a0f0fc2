// The parse driver of the first script language: script text to parse tree,
// or numbered syntax messages with one-token repairs.
//
// Parser::Parse runs the lexer over the LR(0) table (parse_tables_internal.h)
// with two stacks. The trial stack takes each token as it is read and only
// checks it; the tree stack lags behind (it takes a token once more than 6
// are queued) and runs the tree actions (tree_builder_internal.h). When the
// trial stack refuses a token, the parser reads up to 4 more and repairs at
// the oldest queued token first: it replaces it, inserts before it, or
// deletes it, trying the 26 operators, an identifier "符号", a number "0" and
// the 22 keywords in that order, and keeps the first repair after which
// every queued token is accepted; otherwise it moves on to the next queued
// token. Each repair is one error, reported through Errors::Report to the
// context's client (null: no delivery) with the line of the token it names:
//   0x1102 缺少"<inserted>"在"<next token>"前
//   0x1103 错误的标识符"<replaced>", 应为"<candidate>" (an identifier
//          candidate reads "字符串或标识符", a number "数字")
//   0x1104 多余的标识符"<deleted>"
// When no single repair at any queued token helps, the parse ends with
// 0x1101 未知语法错误 at the line of the last token read. Comments are
// accepted anywhere and never reach a stack (they do hold a place in the
// queue).
//
// Parse returns the number of errors. 0: tree is the root, an Instructions
// node of the whole script in source order. Above 0: the compile has failed;
// tree holds the last tree the repaired parse built (not a whole script, not
// to be walked), or is left untouched after 0x1101.
//
// Cost: each token is fed twice; the trial stack is a view of the tree stack
// plus the states it pushed since, so a repair attempt costs the queued
// tokens it replays and their reductions, not a copy of the stacks. A
// replayed token can still reduce through the whole depth of the stack (a
// long chain of nested ifs), and every candidate of every error may do so
// again: the replays of one parse are held to kRepairStepsBase +
// kRepairStepsPerToken steps (shifts and reductions) per token read. When
// they run out, no further repair succeeds and the parse ends with 0x1101,
// so deep input with many errors costs time in proportion to its size.
//
// The grammar and table are built on first use (BuildParseTables). Parses on
// several threads at once are fine: each touches only its context, lexer and
// source, besides the shared read-only table and the Errors object.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "script/v1/syntax/lexer_internal.h"
#include "script/v1/syntax/parse_tables_internal.h"
#include "script/v1/syntax/parse_tree_internal.h"
#include "script/v1/syntax/source_code.h"
#include "script/v1/syntax/tree_builder_internal.h"

namespace qor_script {
class IClient;
class IIndicatorFactory;
}  // namespace qor_script

namespace qor_script_v1 {

// The trial stack: the first depth entries of the tree stack, then the
// states pushed on top of them. The tree stack only ever takes tokens the
// trial stack took before it, so it never pops below depth until the trial
// stack is reset on it again.
class TrialStack {
 public:
  void Reset(const ParseStack& base) {
    base_ = &base;
    depth_ = base.size();
    overlay_.clear();
  }
  int32_t Top() const;
  // Pops n entries; false when the stack has fewer.
  bool Pop(size_t n);
  void Push(int32_t state) { overlay_.push_back(state); }

 private:
  const ParseStack* base_ = nullptr;
  size_t depth_ = 0;
  std::vector<int32_t> overlay_;
};

struct ParseContext {
  TrialStack trial_stack;
  ParseStack tree_stack;
  std::deque<Token> token_queue;
  qor_script::IIndicatorFactory* factory = nullptr;  // carried for the compile; unused here
  qor_script::IClient* client = nullptr;
  unsigned task_id = 0;
};

class Parser {
 public:
  static constexpr size_t kLag = 6;
  static constexpr int kLookAhead = 4;
  static constexpr uint64_t kRepairStepsBase = uint64_t{1} << 22;
  static constexpr uint64_t kRepairStepsPerToken = 256;

  Parser();

  unsigned Parse(SourceCode& source, ParseContext& context, std::shared_ptr<ParseTree>& tree);

 private:
  enum class Repair { kReplace, kInsert };

  // The trial feed (lexer: the main loop's, to start raw text; null in a
  // replay) and the tree feed, which moves the token's text onto the stack
  // when it shifts it; true when the token was shifted.
  bool FeedTrial(const Token& token, Lexer* lexer);
  bool FeedTree(Token& token, TreeBuilder& builder);
  bool Replay();
  bool Recover(TreeBuilder& builder);
  bool TryCandidates(Repair repair);
  bool RepairReplace(const Token& candidate);
  bool RepairInsert(const Token& candidate);
  bool RepairDelete();

  const Grammar& grammar_;
  const ParseTable& table_;
  ParseContext* context_ = nullptr;
  uint64_t tokens_read_ = 0;
  uint64_t repair_steps_ = 0;
};

}  // namespace qor_script_v1
