#pragma once
// The program's help text: topics with a context number, a title, the
// keywords the search lists and the body. The text is kept as
//   == <context> | <title> | <keyword>; <keyword>; ...
//   <body lines>
// one block a topic; lines before the first "==" are comments.

#include <string>
#include <vector>

namespace vemba {

struct THelpTopic {
  int Context = 0;
  std::string Title;
  std::vector<std::string> Keywords;
  std::string Body;
};

std::vector<THelpTopic> ParseHelpText(const std::string& Text);

// The topic of Context; null when there is none.
const THelpTopic* FindHelpTopic(const std::vector<THelpTopic>& Topics, int Context);

struct THelpKeyword {
  std::string Keyword;
  int Context = 0;
};
// Every keyword of every topic, sorted without regard to case.
std::vector<THelpKeyword> HelpIndex(const std::vector<THelpTopic>& Topics);
// The index entries that start with Partial (without regard to case).
std::vector<THelpKeyword> MatchHelpKeyword(const std::vector<THelpKeyword>& Index,
                                           const std::string& Partial);

}  // namespace vemba
