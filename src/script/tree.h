#pragma once
// The syntax tree of a compiled script and its symbol table.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "script/lexer.h"

namespace vemba {

// Expression types.
enum TScriptType : uint8_t { stUnknown = 0, stString = 1, stInteger = 2 };

struct TSymbol {
  std::string Name;  // lower case; '$' kept, "*N" for parameters
  int32_t IntValue = 0;
  std::string StrValue;
  TSymbol* Next = nullptr;  // the next older symbol
};

// One script's variables: a list, newest first, owned by the table.
class TSymTab {
 public:
  TSymTab() = default;
  TSymTab(const TSymTab&) = delete;
  TSymTab& operator=(const TSymTab&) = delete;
  ~TSymTab();
  TSymbol* Lookup(const std::string& Name) const;  // exact, case-sensitive
  TSymbol* Install(const std::string& Name);
  TSymbol* First() const { return FHead; }

 private:
  TSymbol* FHead = nullptr;
};

// Node kinds are token codes (script/lexer.h): tkIntVar, tkStrConst,
// tkStrVar, tkIntConst, tkSysVar, tkSequence, tkFor, tkAssign, tkWriteln,
// tkIf, tkWhile, tkHalt, tkBreathe, tkScriptResult, tkLParen (a
// parenthesis), tkUnixTime, tkIntOperator, tkStrConcat, tkStrCompare,
// tkCommand and every built-in's own token.
//
// Operands by kind:
//   variables, system variables, scriptresult: Symbol
//   string constant: Text; integer constant: Value
//   sequence: Args, the statements in order (run and freed without recursion)
//   for: Op1 variable node, Op2 start, Op3 end, Op4 body
//   assignment: Op1 target, Op2 value
//   writeln, command: Args, the arguments (none without parentheses)
//   if: Op1 condition, Op3 then-part, Op4 else-part; while: Op1, Op3 body
//   parenthesis: Op1 inner expression, Op its type
//   operators (75, 76, 77): Op1 left, Op2 right (none when unary), Op the token
//   built-in calls: Args, one node per signature character
struct TScriptNode {
  int32_t Line = 0;
  uint8_t Kind = 0;
  uint8_t CondType = 0;
  uint8_t Op = 0;
  uint16_t Depth = 1;  // of the subtree below and including this node
  TScriptNode* Op1 = nullptr;
  TScriptNode* Op2 = nullptr;
  TScriptNode* Op3 = nullptr;
  TScriptNode* Op4 = nullptr;
  TSymbol* Symbol = nullptr;
  int32_t Value = 0;
  std::string Text;
  std::vector<TScriptNode*> Args;
};

// Frees a tree without recursion; symbols belong to the table.
void DisposeNode(TScriptNode* Node);

// The type an expression node has when the script runs.
uint8_t NodeType(const TScriptNode* Node);

// A one-line text of a tree, for tests and the debugger:
// int(5) str('a') var(x) svar($s) sys($me) seq(..) for(..) let(..)
// writeln(..) command(..) if(c,then,else) while(c,body) halt breathe
// result paren(..) op<token>(..) concat(..) cmp<token>(..) unixtime
// call<token>(..); "-" for no node.
std::string DescribeNode(const TScriptNode* Node);

}  // namespace vemba
