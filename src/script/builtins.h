#pragma once
// The built-in functions and statements: their signatures, and the entries
// the executor calls for them.

#include <cstdint>
#include <string>

#include "script/tree.h"

namespace vemba {

class TScriptRun;

struct TBuiltinInfo {
  uint8_t Token;
  // One character per argument: 's' a string expression, 'v' an integer
  // expression, 'S' a string variable the built-in may change.
  const char* Signature;
  uint8_t Result;  // stString, stInteger, or stUnknown for a statement
};

// Nothing for a token that is no built-in taking arguments.
const TBuiltinInfo* FindBuiltin(uint8_t Token);

int32_t EvalIntegerBuiltin(TScriptRun& Run, const TScriptNode* Node);
void AppendStringBuiltin(TScriptRun& Run, const TScriptNode* Node, std::string& Out);
void ExecBuiltinStatement(TScriptRun& Run, const TScriptNode* Node);

}  // namespace vemba
