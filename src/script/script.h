#pragma once
// A compiled script: the source compiled into a tree with its own symbol
// table, and the error routines every compile and run reports through.
// Shared ownership: a cache entry and every run in progress hold it, so a
// cache cleared during a run (breathe lets that happen) frees the tree only
// when the last run has returned.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "script/lexer.h"
#include "script/tree.h"

namespace vemba {

class TScriptHost;

// Deepest nesting of parse routines (blocks, statements, parentheses), and
// the deepest tree an expression may build (long operator chains): beyond
// either the compile fails with "compiler exception", so neither the parser
// nor the executor can run out of stack.
constexpr int MaxParseDepth = 200;
constexpr int MaxTreeDepth = 1000;

class TScriptParser : private TScriptLexerSink {
 public:
  // Compiles Source (lines joined with CR LF); output and compile-time user
  // variables come from Host. Always shows the compile-time line.
  static std::shared_ptr<TScriptParser> CompileScript(TScriptHost& Host,
                                                      const std::vector<std::string>& Source);
  ~TScriptParser();
  TScriptParser(const TScriptParser&) = delete;
  TScriptParser& operator=(const TScriptParser&) = delete;

  bool HasErrors() const { return ErrorCount != 0; }

  void ReportScriptError(TScriptHost& Host, const std::string& Text);
  void ReportCompilerError(TScriptHost& Host, int Code);
  void ReportRunError(TScriptHost& Host, const std::string& Text);

  int32_t Line = 1;  // after the compile, the last line it reached
  TSymTab SymTab;
  int32_t ErrorCount = 0;
  uint16_t TokenStart = 0;
  uint16_t ErrorPos = 0;
  int32_t Nesting = 0;
  TScriptNode* Root = nullptr;
  int32_t ScriptResult = 0;

 private:
  TScriptParser() = default;
  void Compile(TScriptHost& Host, const std::vector<std::string>& Source);

  // TScriptLexerSink, during the compile.
  void ReportScriptError(const std::string& Text) override;
  void ReportCompilerError(int Code) override;
  bool IsUserVariable(const std::string& Name) override;

  // The parser (parser.cpp).
  void Next();
  void MatchToken(uint8_t Expected);
  void CheckTypes(uint8_t A, uint8_t B);
  TScriptNode* NewNode(uint8_t Kind);
  void Adopt(TScriptNode* Parent);
  TScriptNode* NewSequence(std::vector<TScriptNode*> Statements);
  TScriptNode* NewOperatorNode(uint8_t Kind, uint8_t Operator, TScriptNode* Left, TScriptNode* Right);
  TScriptNode* ParseStatement();
  TScriptNode* ParseAssignment();
  TScriptNode* ParseFor();
  TScriptNode* ParseConditional();
  TScriptNode* ParseOutput();
  TScriptNode* ParseBlock();
  TScriptNode* ParseExpression(uint8_t& Type);
  TScriptNode* ParseRelation(uint8_t& Type);
  TScriptNode* ParseSimple(uint8_t& Type);
  TScriptNode* ParseTerm(uint8_t& Type);
  TScriptNode* ParsePower(uint8_t& Type);
  TScriptNode* ParseUnary(uint8_t& Type);
  TScriptNode* ParsePrimary(uint8_t& Type);
  TScriptNode* ParseBuiltinCall(uint8_t Token, const char* Signature);
  bool Enter();  // false past MaxParseDepth
  void FreeUnreachable();

  TScriptHost* FHost = nullptr;  // while compiling
  TScriptLexer* FLexer = nullptr;
  uint8_t FToken = tkEndOfText;
  int FDepth = 0;
  std::vector<TScriptNode*> FAllocated;  // every node of this compile
  friend class TDepthGuard;
};

}  // namespace vemba
