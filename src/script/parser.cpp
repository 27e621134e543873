/*
 * Compiles a script's source lines into a node tree by recursive descent with one token of
 * look-ahead. A parse routine starts on its first token and leaves FToken on the first one it does
 * not use. Expression routines run from the loosest operators, in ParseExpression, down to
 * ParsePrimary, and hand the operand type up through Type. NewNode records its nodes in
 * FAllocated, so Compile can free a failed compile without an intact tree. Errors are counted in
 * ErrorCount; a null node alone does not mean failure, because empty statements are null too.
 */
#include <chrono>
#include <unordered_set>

#include "script/builtins.h"
#include "script/host.h"
#include "script/script.h"

namespace vemba {

// Counts one level of parse routines for as long as it lives.
class TDepthGuard {
 public:
  // The level is counted before Enter tests it and given back on every way out, also when Enter
  // refuses it or an exception passes through.
  explicit TDepthGuard(TScriptParser& P) : FP(P) { ++FP.FDepth; }
  ~TDepthGuard() { --FP.FDepth; }

 private:
  TScriptParser& FP;
};

namespace {

bool IsWordOperator(uint8_t T) {
  return T == tkAnd || T == tkOr || T == tkXor || T == tkBitAnd || T == tkBitOr || T == tkBitXor ||
         T == tkBitNot;
}

// Relies on the relation codes being contiguous, 40 (tkLess) to 45 (tkGreater); another token
// numbered in between would be parsed as a comparison.
bool IsRelation(uint8_t T) { return T >= tkLess && T <= tkGreater; }

bool IsTermOperator(uint8_t T) {
  return T == tkTimes || T == tkDivide || T == tkMod || T == tkShl || T == tkShr;
}

}  // namespace

// --- The compiled script ------------------------------------------------------

std::shared_ptr<TScriptParser> TScriptParser::CompileScript(TScriptHost& Host,
                                                            const std::vector<std::string>& Source) {
  // The constructor is private, so make_shared cannot build the object. A failed compile returns a
  // script as well, so callers have to test HasErrors.
  std::shared_ptr<TScriptParser> script(new TScriptParser);
  script->Compile(Host, Source);
  return script;
}

TScriptParser::~TScriptParser() { DisposeNode(Root); }

void TScriptParser::Compile(TScriptHost& Host, const std::vector<std::string>& Source) {
  const auto started = std::chrono::steady_clock::now();
  // Needed by the sink overrides, which the lexer calls without a host. It is cleared at the end
  // of the compile; runs pass their own host as a parameter.
  FHost = &Host;
  std::string text;
  for (size_t i = 0; i < Source.size(); ++i) {
    if (i > 0) text += "\r\n";
    text += Source[i];
  }
  try {
    if (text.size() > MaxScriptLength) {
      ReportScriptError("script longer than 65535 characters");
    } else {
      TScriptLexer lexer(text, *this);
      FLexer = &lexer;
      Next();
      std::vector<TScriptNode*> statements;
      if (TScriptNode* first = ParseStatement()) statements.push_back(first);
      while (FToken != tkEndOfText && ErrorCount == 0) {
        TScriptNode* statement = ParseStatement();
        if (ErrorCount != 0) break;
        if (statement) statements.push_back(statement);
        // An empty statement leaves its semicolon in place, so taking it here is what moves the
        // loop on.
        if (FToken == tkSemicolon) Next();
      }
      Root = NewSequence(std::move(statements));
      Line = lexer.Line;
      FLexer = nullptr;
    }
  } catch (const std::exception&) {
    // The lexer was local to the try block and is already destroyed, so the pointer must be
    // cleared before the report looks at it.
    FLexer = nullptr;
    ReportCompilerError(ceCompilerException);
  }
  if (ErrorCount != 0) {
    // The list holds each node once, so the nodes can be deleted without following their links.
    // Root is cleared to keep the destructor from freeing them again.
    for (TScriptNode* n : FAllocated) delete n;
    Root = nullptr;
  } else {
    FreeUnreachable();
  }
  // From here on the tree is owned through Root alone.
  FAllocated.clear();
  FAllocated.shrink_to_fit();

  // The parts come from division and remainder, without zero padding: 3723456 ms is shown as
  // 1:2:3.456.
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
          .count();
  Host.ScriptOutput(
      "\x01"
      "Compile time: " +
      std::to_string(ms / 3600000) + ":" + std::to_string(ms / 60000 % 60) + ":" +
      std::to_string(ms / 1000 % 60) + "." + std::to_string(ms % 1000) + "  (" +
      std::to_string(Source.size()) + " lines)");
  FHost = nullptr;
}

// A parse routine that met an error returns no node; whatever it had built
// is in FAllocated and goes here.
void TScriptParser::FreeUnreachable() {
  // Marks what Root reaches, using an explicit stack instead of recursion, then deletes the
  // recorded nodes that were not marked.
  std::unordered_set<TScriptNode*> reachable;
  std::vector<TScriptNode*> pending;
  if (Root) pending.push_back(Root);
  while (!pending.empty()) {
    TScriptNode* n = pending.back();
    pending.pop_back();
    if (!reachable.insert(n).second) continue;
    for (TScriptNode* c : {n->Op1, n->Op2, n->Op3, n->Op4})
      if (c) pending.push_back(c);
    for (TScriptNode* c : n->Args)
      if (c) pending.push_back(c);
  }
  for (TScriptNode* n : FAllocated)
    if (!reachable.count(n)) delete n;
}

void TScriptParser::ReportScriptError(TScriptHost& Host, const std::string& Text) {
  // Later errors are counted but not shown, so a parser that carries on after a mismatch produces
  // one message.
  if (++ErrorCount != 1) return;
  Host.ScriptOutput("\x0f*** Script Error (line " + std::to_string(Line) + ") : " + Text);
  // ErrorPos has 16 bits and Position 32, so the value is capped first: 65536 would otherwise wrap
  // to 0.
  ErrorPos =
      FLexer ? static_cast<uint16_t>(FLexer->Position > MaxScriptLength ? MaxScriptLength : FLexer->Position)
             : 0;
}

void TScriptParser::ReportCompilerError(TScriptHost& Host, int Code) {
  if (++ErrorCount != 1) return;
  Host.ScriptOutput("\x0fScript Compiler Error (line " + std::to_string(Line) +
                    ") : " + CompilerErrorText(Code));
  ErrorPos =
      FLexer ? static_cast<uint16_t>(FLexer->Position > MaxScriptLength ? MaxScriptLength : FLexer->Position)
             : 0;
}

void TScriptParser::ReportRunError(TScriptHost& Host, const std::string& Text) {
  // Each run-time error is shown, not just the first. The counter is the one the compile used, so
  // HasErrors is true for this script afterwards.
  ++ErrorCount;
  Host.ScriptOutput("\x0fScript Run-time Error: " + Text);
}

void TScriptParser::ReportScriptError(const std::string& Text) {
  if (FLexer) Line = FLexer->Line;
  ReportScriptError(*FHost, Text);
}

void TScriptParser::ReportCompilerError(int Code) {
  if (FLexer) Line = FLexer->Line;
  ReportCompilerError(*FHost, Code);
}

bool TScriptParser::IsUserVariable(const std::string& Name) {
  // Only the host's yes or no matters; the value is dropped.
  std::string value;
  return FHost->UserVariable(Name, value);
}

// --- Tokens ----------------------------------------------------------------------

void TScriptParser::Next() {
  // Scanning replaces the lexer's TokenText and TokenValue, so a routine that needs them must copy
  // them before it calls Next.
  FToken = FLexer->ScanToken();
  TokenStart = FLexer->TokenStart;
}

void TScriptParser::MatchToken(uint8_t Expected) {
  // On a mismatch the token stays where it is and the caller runs on; it learns of the failure
  // only by comparing ErrorCount.
  if (FToken == Expected)
    Next();
  else
    ReportCompilerError(Expected == tkSemicolon ? ceSemicolonExpected : ceSyntaxError);
}

void TScriptParser::CheckTypes(uint8_t A, uint8_t B) {
  if (A != B) ReportCompilerError(ceTypeMismatch);
}

// --- Nodes -----------------------------------------------------------------------

TScriptNode* TScriptParser::NewNode(uint8_t Kind) {
  auto* n = new TScriptNode;
  FAllocated.push_back(n);
  n->Kind = Kind;
  // This is the line the lexer has reached, so a node made after its operands gets the line of the
  // token that follows them.
  n->Line = FLexer->Line;
  return n;
}

// Takes the depth of the children; a tree deeper than the limit fails the
// compile, so evaluating it can never exhaust the stack.
void TScriptParser::Adopt(TScriptNode* Parent) {
  // The parse depth does not limit operator chains: a + b + c is read in a loop, yet its tree
  // grows one level to the left with each operator. All children must be set before this call.
  int depth = 0;
  for (TScriptNode* c : {Parent->Op1, Parent->Op2, Parent->Op3, Parent->Op4})
    if (c && c->Depth > depth) depth = c->Depth;
  for (TScriptNode* c : Parent->Args)
    if (c && c->Depth > depth) depth = c->Depth;
  if (depth + 1 > MaxTreeDepth) {
    ReportCompilerError(ceCompilerException);
    // The failed node gets depth 1001. Its parents then fail the same test and are clamped again,
    // so Depth never outgrows its 16 bits.
    depth = MaxTreeDepth;
  }
  Parent->Depth = static_cast<uint16_t>(depth + 1);
}

// Statements in order: none, the one, or a sequence of them. A sequence runs
// its statements one after the other, so its depth is its deepest one's.
TScriptNode* TScriptParser::NewSequence(std::vector<TScriptNode*> Statements) {
  // Callers leave out null statements, so the loop below can read Depth without a test.
  if (Statements.empty()) return nullptr;
  if (Statements.size() == 1) return Statements[0];
  TScriptNode* n = NewNode(tkSequence);
  n->Args = std::move(Statements);
  int depth = 0;
  for (TScriptNode* s : n->Args)
    if (s->Depth > depth) depth = s->Depth;
  // Statements of depths 1, 4 and 2 give a sequence of depth 5.
  n->Depth = static_cast<uint16_t>(depth + 1);
  return n;
}

TScriptNode* TScriptParser::NewOperatorNode(uint8_t Kind, uint8_t Operator, TScriptNode* Left,
                                            TScriptNode* Right) {
  TScriptNode* n = NewNode(Kind);
  n->Op = Operator;
  n->Op1 = Left;
  n->Op2 = Right;
  Adopt(n);
  return n;
}

bool TScriptParser::Enter() {
  // FDepth already includes the caller, so level 199 passes and level 200 fails. A parenthesis
  // costs two levels, ParseExpression and ParsePrimary: a top-level assignment has its first
  // operand at level 3, so 98 nested parentheses fit (3 + 2 * 98 = 199) and 99 do not.
  if (FDepth < MaxParseDepth) return true;
  ReportCompilerError(ceCompilerException);
  return false;
}

// --- Statements ------------------------------------------------------------------

TScriptNode* TScriptParser::ParseStatement() {
  TDepthGuard guard(*this);
  if (!Enter()) return nullptr;
  switch (FToken) {
    case tkIntVar:
    case tkStrVar:
    case tkScriptResult:
      return ParseAssignment();
    case tkFor:
      return ParseFor();
    case tkIf:
    case tkWhile:
      return ParseConditional();
    case tkWriteln:
    case tkCommand:
      return ParseOutput();
    case tkBegin:
      return ParseBlock();
    case tkHalt:
    case tkBreathe: {
      TScriptNode* n = NewNode(FToken);
      Next();
      return n;
    }
    case tkSemicolon:
      return nullptr;
    case tkEnd:
      // Inside a block this is an empty body, and ParseBlock takes the end. At nesting 0 no
      // routine would consume the token, and the error is what stops Compile's loop.
      if (Nesting == 0) ReportCompilerError(ceSyntaxError);
      return nullptr;
    default:
      break;
  }
  const TBuiltinInfo* builtin = FindBuiltin(FToken);
  // A built-in without a result type is a statement. One with a result is accepted only inside an
  // expression, by ParsePrimary.
  if (builtin && builtin->Result == stUnknown) return ParseBuiltinCall(FToken, builtin->Signature);
  ReportScriptError("error in statement");
  return nullptr;
}

TScriptNode* TScriptParser::ParseAssignment() {
  // Remembered to detect errors in the parts; nodes already built are then simply abandoned, as
  // Compile frees them.
  const int32_t errors = ErrorCount;
  uint8_t type = stUnknown;
  // The target is read as a whole expression and judged by its node: x + 1 yields a tkIntOperator
  // node and is refused.
  TScriptNode* target = ParseExpression(type);
  if (!target || (target->Kind != tkIntVar && target->Kind != tkStrVar && target->Kind != tkScriptResult)) {
    ReportScriptError("Variable expected on left side of assignment");
    return nullptr;
  }
  MatchToken(tkAssign);
  TScriptNode* value = ParseExpression(type);
  if (ErrorCount != errors) return nullptr;
  TScriptNode* n = NewNode(tkAssign);
  n->Op1 = target;
  n->Op2 = value;
  Adopt(n);
  return n;
}

TScriptNode* TScriptParser::ParseFor() {
  const int32_t errors = ErrorCount;
  MatchToken(tkFor);
  // Taken before the body is parsed; NewNode would otherwise store the line reached behind the
  // body.
  const int32_t line = FLexer->Line;
  uint8_t type = stUnknown;
  TScriptNode* variable = ParseExpression(type);
  if (!variable || variable->Kind != tkIntVar) {
    ReportScriptError("Variable expected after FOR");
    return nullptr;
  }
  MatchToken(tkAssign);
  TScriptNode* start = ParseExpression(type);
  MatchToken(tkTo);
  TScriptNode* end = ParseExpression(type);
  MatchToken(tkDo);
  TScriptNode* body = ParseStatement();
  if (ErrorCount != errors) return nullptr;
  TScriptNode* n = NewNode(tkFor);
  n->Line = line;
  n->Op1 = variable;
  n->Op2 = start;
  n->Op3 = end;
  n->Op4 = body;
  Adopt(n);
  return n;
}

TScriptNode* TScriptParser::ParseConditional() {
  const int32_t errors = ErrorCount;
  const uint8_t kind = FToken;
  Next();
  uint8_t type = stUnknown;
  TScriptNode* condition = ParseExpression(type);
  // The current token should now be the one that closes the condition, so the node gets that line
  // and not the one behind the body.
  const int32_t line = FLexer->Line;
  MatchToken(kind == tkIf ? tkThen : tkDo);
  TScriptNode* body = ParseStatement();
  TScriptNode* elsePart = nullptr;
  // An inner conditional looks for an else before it returns, so an else goes to the nearest if.
  if (kind == tkIf && FToken == tkElse) {
    Next();
    elsePart = ParseStatement();
  }
  if (ErrorCount != errors) return nullptr;
  TScriptNode* n = NewNode(kind);
  n->Line = line;
  n->Op1 = condition;
  // The body is in Op3 for both kinds and Op2 is left alone; DescribeInto reads the same layout.
  n->Op3 = body;
  n->Op4 = elsePart;
  n->CondType = type;
  Adopt(n);
  return n;
}

TScriptNode* TScriptParser::ParseOutput() {
  const int32_t errors = ErrorCount;
  // Made before the arguments are read, so it carries the keyword's line.
  TScriptNode* n = NewNode(FToken);
  Next();
  if (FToken == tkLParen) {
    Next();
    for (;;) {
      uint8_t type = stUnknown;
      // The result can be null when no expression stands here, so Args may hold nulls.
      n->Args.push_back(ParseExpression(type));
      if (FToken != tkComma || ErrorCount != 0) break;
      Next();
    }
    MatchToken(tkRParen);
  }
  if (ErrorCount != errors) return nullptr;
  Adopt(n);
  return n;
}

TScriptNode* TScriptParser::ParseBlock() {
  const int32_t errors = ErrorCount;
  MatchToken(tkBegin);
  ++Nesting;
  std::vector<TScriptNode*> statements;
  while (FToken != tkEnd && FToken != tkEndOfText && ErrorCount == 0) {
    if (TScriptNode* s = ParseStatement()) statements.push_back(s);
    // The last statement needs no semicolon before the end; between two statements MatchToken
    // insists on one.
    if (ErrorCount != 0 || FToken == tkEnd || FToken == tkEndOfText) break;
    MatchToken(tkSemicolon);
  }
  --Nesting;
  MatchToken(tkEnd);
  if (ErrorCount != errors) return nullptr;
  // An empty block returns null just as an empty statement does, which is why callers test
  // ErrorCount and not the pointer.
  return NewSequence(std::move(statements));
}

// --- Expressions -----------------------------------------------------------------

TScriptNode* TScriptParser::ParseExpression(uint8_t& Type) {
  TDepthGuard guard(*this);
  if (!Enter()) return nullptr;
  TScriptNode* left = ParseRelation(Type);
  // Word operators bind loosest, share one precedence and group to the left: a tkOr b tkAnd c
  // becomes (a tkOr b) tkAnd c, while comparisons on either side are complete before they are
  // joined.
  while (IsWordOperator(FToken)) {
    const uint8_t op = FToken;
    Next();
    TScriptNode* right = ParseRelation(Type);
    left = NewOperatorNode(tkIntOperator, op, left, right);
  }
  return left;
}

TScriptNode* TScriptParser::ParseRelation(uint8_t& Type) {
  TScriptNode* left = ParseSimple(Type);
  // At most one relation is taken. A second one in a row stays in FToken for the caller, so
  // chained comparisons need parentheses.
  if (!IsRelation(FToken)) return left;
  const uint8_t op = FToken;
  Next();
  uint8_t rightType = stUnknown;
  TScriptNode* right = ParseSimple(rightType);
  CheckTypes(Type, rightType);
  // The kind must be chosen before Type is overwritten: comparing two strings gives a tkStrCompare
  // node whose own type is integer.
  const uint8_t kind = Type == stString ? tkStrCompare : tkIntOperator;
  Type = stInteger;
  return NewOperatorNode(kind, op, left, right);
}

TScriptNode* TScriptParser::ParseSimple(uint8_t& Type) {
  TScriptNode* left = ParseTerm(Type);
  while (FToken == tkPlus || FToken == tkMinus) {
    const uint8_t op = FToken;
    Next();
    uint8_t rightType = stUnknown;
    TScriptNode* right = ParseTerm(rightType);
    CheckTypes(Type, rightType);
    // Type is still the left operand's, and CheckTypes has already reported a right operand that
    // differs.
    if (Type == stString && op != tkPlus) ReportScriptError("invalid string operation");
    left = NewOperatorNode(Type == stString ? tkStrConcat : tkIntOperator, op, left, right);
  }
  return left;
}

TScriptNode* TScriptParser::ParseTerm(uint8_t& Type) {
  TScriptNode* left = ParsePower(Type);
  while (IsTermOperator(FToken)) {
    // Tests the left operand only; a string to the right of an integer is caught by CheckTypes
    // below.
    if (Type == stString) ReportScriptError("invalid string operation");
    const uint8_t op = FToken;
    Next();
    uint8_t rightType = stUnknown;
    TScriptNode* right = ParsePower(rightType);
    CheckTypes(Type, rightType);
    left = NewOperatorNode(tkIntOperator, op, left, right);
  }
  return left;
}

TScriptNode* TScriptParser::ParsePower(uint8_t& Type) {
  TScriptNode* left = ParseUnary(Type);
  if (FToken != tkPower) return left;
  Next();
  // The left side has already taken its sign, so a minus before a power belongs to the base. The
  // exponent is a bare primary, so a signed one needs parentheses.
  TScriptNode* right = ParsePrimary(Type);
  return NewOperatorNode(tkIntOperator, tkPower, left, right);
}

TScriptNode* TScriptParser::ParseUnary(uint8_t& Type) {
  if (FToken != tkMinus && FToken != tkNot && FToken != tkBitNot) return ParsePrimary(Type);
  // Negation gets a code of its own, which keeps it apart from subtraction in the Op field.
  const uint8_t op = FToken == tkMinus ? static_cast<uint8_t>(tkNegate) : FToken;
  Next();
  TScriptNode* operand = ParsePrimary(Type);
  if (Type != stInteger) ReportCompilerError(ceTypeMismatch);
  Type = stInteger;
  return NewOperatorNode(tkIntOperator, op, operand, nullptr);
}

TScriptNode* TScriptParser::ParsePrimary(uint8_t& Type) {
  TDepthGuard guard(*this);
  if (!Enter()) return nullptr;
  TScriptNode* n = nullptr;
  switch (FToken) {
    case tkIntConst:
    case tkTrue:
    case tkFalse:
      n = NewNode(tkIntConst);
      // The truth words become plain integer constants, 1 and 0, and leave no trace in the tree.
      n->Value = FToken == tkIntConst ? FLexer->TokenValue : FToken == tkTrue ? 1 : 0;
      Type = stInteger;
      Next();
      return n;
    case tkStrConst:
      n = NewNode(tkStrConst);
      n->Text = FLexer->TokenText;
      Type = stString;
      Next();
      return n;
    case tkIntVar:
    case tkStrVar:
    case tkSysVar:
      n = NewNode(FToken);
      // The same name yields the same symbol each time, so all uses of a variable in the script
      // share it.
      n->Symbol = SymTab.Install(FLexer->TokenText);
      Type = FToken == tkIntVar ? stInteger : stString;
      Next();
      return n;
    case tkScriptResult:
      n = NewNode(tkScriptResult);
      n->Symbol = SymTab.Install("scriptresult");
      Type = stInteger;
      Next();
      return n;
    case tkUnixTime:
      n = NewNode(tkUnixTime);
      Type = stInteger;
      Next();
      return n;
    case tkLParen: {
      Next();
      uint8_t inner = stUnknown;
      TScriptNode* e = ParseExpression(inner);
      MatchToken(tkRParen);
      // Parentheses keep a node of their own, with the inner type in Op, where NodeType finds it.
      // A parenthesised variable is therefore no longer a tkStrVar node and does not pass as an
      // 'S' argument.
      n = NewNode(tkLParen);
      n->Op1 = e;
      n->Op = inner;
      Adopt(n);
      Type = inner;
      return n;
    }
    default:
      break;
  }
  const TBuiltinInfo* builtin = FindBuiltin(FToken);
  if (builtin && builtin->Result != stUnknown) {
    Type = builtin->Result;
    return ParseBuiltinCall(FToken, builtin->Signature);
  }
  // Nothing is consumed or reported here; stUnknown lets the caller's type check notice the
  // missing operand.
  Type = stUnknown;
  return nullptr;
}

TScriptNode* TScriptParser::ParseBuiltinCall(uint8_t Token, const char* Signature) {
  const int32_t errors = ErrorCount;
  TScriptNode* n = NewNode(Token);
  MatchToken(Token);
  MatchToken(tkLParen);
  // One signature letter stands for one argument: 's' wants a string, 'v' or 'V' an integer, 'S' a
  // string variable itself. An empty signature still needs both parentheses.
  for (const char* s = Signature; *s; ++s) {
    if (s != Signature) MatchToken(tkComma);
    uint8_t type = stUnknown;
    TScriptNode* arg = ParseExpression(type);
    n->Args.push_back(arg);
    if (*s == 's') {
      CheckTypes(type, stString);
    } else if (*s == 'v' || *s == 'V') {
      CheckTypes(type, stInteger);
    } else if (*s == 'S') {
      CheckTypes(type, stString);
      if (ErrorCount == errors && (!arg || arg->Kind != tkStrVar))
        ReportCompilerError(ceStringVariableParameter);
    }
    if (ErrorCount != 0) break;
  }
  MatchToken(tkRParen);
  if (ErrorCount != errors) return nullptr;
  Adopt(n);
  return n;
}

}  // namespace vemba
