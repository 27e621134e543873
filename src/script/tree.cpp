/*
 * Holds the storage behind a compiled script: the symbol list that variable nodes point into, and
 * the freeing, typing and printing of node trees. Install gives a name one symbol, which stays at
 * its address until the table is destroyed. DisposeNode and DescribeInto walk trees with explicit
 * stacks, so a deep tree does not use up the call stack.
 */
#include "script/tree.h"

namespace vemba {

TSymTab::~TSymTab() {
  while (FHead) {
    TSymbol* next = FHead->Next;
    delete FHead;
    FHead = next;
  }
}

TSymbol* TSymTab::Lookup(const std::string& Name) const {
  // A linear search with an exact, case-sensitive comparison.
  for (TSymbol* s = FHead; s; s = s->Next)
    if (s->Name == Name) return s;
  return nullptr;
}

TSymbol* TSymTab::Install(const std::string& Name) {
  if (TSymbol* found = Lookup(Name)) return found;
  auto* s = new TSymbol;
  s->Name = Name;
  // New symbols go to the front; existing ones do not move, so pointers held by nodes stay valid.
  s->Next = FHead;
  FHead = s;
  return s;
}

void DisposeNode(TScriptNode* Node) {
  std::vector<TScriptNode*> pending;
  if (Node) pending.push_back(Node);
  while (!pending.empty()) {
    TScriptNode* n = pending.back();
    pending.pop_back();
    // The children are collected before their parent is deleted. Each node must have a single
    // parent, or it would be deleted twice.
    for (TScriptNode* child : {n->Op1, n->Op2, n->Op3, n->Op4})
      if (child) pending.push_back(child);
    for (TScriptNode* child : n->Args)
      if (child) pending.push_back(child);
    delete n;
  }
}

uint8_t NodeType(const TScriptNode* Node) {
  // A missing operand counts as an integer.
  if (!Node) return stInteger;
  switch (Node->Kind) {
    case tkLParen:
      // ParsePrimary stored the type of the inner expression here.
      return Node->Op;
    case tkStrConst:
    case tkStrVar:
    case tkSysVar:
    case tkChar:
    case tkStrCopy:
    case tkIntToStr:
    case tkStrUpper:
    case tkStrLower:
    case tkStrToken:
    case tkStrConcat:
    case tkIniRead:
    case tkSNickList:
    case tkNickList:
    case tkListGet:
    case tkGetWindowText:
    case tkLongIpToIp:
    case tkIpToLongIp:
    case tkUserLevel:
    case tkAddressMask:
    case tkUnixTimeToStr:
    case tkWhereIs:
    case tkDdeRequest:
      return stString;
    // Covers integer variables, operators and comparisons, tkStrCompare included; a new built-in
    // that yields a string must be added above.
    default:
      return stInteger;
  }
}

namespace {

void DescribeInto(const TScriptNode* Root, std::string& Out) {
  // Explicit stack: each entry is a node to print or a literal piece.
  struct Item {
    const TScriptNode* Node;
    const char* Piece;
  };
  std::vector<Item> todo{{Root, nullptr}};
  while (!todo.empty()) {
    Item it = todo.back();
    todo.pop_back();
    // A set Piece is literal text; with both fields null the entry is an absent child, shown as
    // '-'.
    if (it.Piece) {
      Out += it.Piece;
      continue;
    }
    const TScriptNode* n = it.Node;
    if (!n) {
      Out += '-';
      continue;
    }
    std::vector<const TScriptNode*> children;
    std::string head;
    switch (n->Kind) {
      case tkIntConst:
        Out += "int(" + std::to_string(n->Value) + ")";
        // Inside the switch, continue goes on with the outer loop, so leaves skip the bracket and
        // child handling below.
        continue;
      case tkStrConst:
        Out += "str('" + n->Text + "')";
        continue;
      case tkIntVar:
        Out += "var(" + n->Symbol->Name + ")";
        continue;
      case tkStrVar:
        Out += "svar(" + n->Symbol->Name + ")";
        continue;
      case tkSysVar:
        Out += "sys(" + n->Symbol->Name + ")";
        continue;
      case tkScriptResult:
        Out += "result";
        continue;
      case tkHalt:
        Out += "halt";
        continue;
      case tkBreathe:
        Out += "breathe";
        continue;
      case tkUnixTime:
        Out += "unixtime";
        continue;
      case tkSequence:
      case tkWriteln:
      case tkCommand:
        head = n->Kind == tkSequence ? "seq" : n->Kind == tkWriteln ? "writeln" : "command";
        children.assign(n->Args.begin(), n->Args.end());
        break;
      case tkFor:
        head = "for";
        children = {n->Op1, n->Op2, n->Op3, n->Op4};
        break;
      case tkAssign:
        head = "let";
        children = {n->Op1, n->Op2};
        break;
      case tkIf:
        head = "if";
        children = {n->Op1, n->Op3, n->Op4};
        break;
      case tkWhile:
        head = "while";
        children = {n->Op1, n->Op3};
        break;
      case tkLParen:
        head = "paren";
        children = {n->Op1};
        break;
      case tkIntOperator:
      case tkStrCompare:
        head = (n->Kind == tkIntOperator ? "op" : "cmp") + std::to_string(n->Op);
        children = {n->Op1};
        // A unary operator prints one child: negating x gives op28(var(x)).
        if (n->Op2) children.push_back(n->Op2);
        break;
      case tkStrConcat:
        head = "concat";
        children = {n->Op1, n->Op2};
        break;
      default:
        head = "call" + std::to_string(n->Kind);
        children.assign(n->Args.begin(), n->Args.end());
        break;
    }
    Out += head;
    Out += '(';
    // The stack is last in, first out, so the closing bracket goes in first and the children from
    // last to first. For x + 1 the pops are x, the comma, 1 and the bracket, giving
    // op69(var(x),int(1)).
    todo.push_back({nullptr, ")"});
    for (size_t i = children.size(); i-- > 0;) {
      todo.push_back({children[i], nullptr});
      if (i > 0) todo.push_back({nullptr, ","});
    }
  }
}

}  // namespace

std::string DescribeNode(const TScriptNode* Node) {
  std::string out;
  DescribeInto(Node, out);
  return out;
}

}  // namespace vemba
