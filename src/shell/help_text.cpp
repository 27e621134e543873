/*
 * Turns the help text into topics and answers lookups by context number or by the start of a
 * keyword. ParseHelpText produces the topics in text order, and FindHelpTopic searches them
 * directly. For keyword searches, HelpIndex flattens the topics into a sorted list of copies,
 * which MatchHelpKeyword then filters. A matched entry's Context leads back to its topic through
 * FindHelpTopic.
 */
#include "shell/help_text.h"

#include "platform/strings.h"

#include <algorithm>
#include <sstream>

namespace vemba {

namespace {

std::string Trimmed(const std::string& S) {
  const size_t b = S.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  return S.substr(b, S.find_last_not_of(" \t\r") - b + 1);
}

// Pieces that are blank after trimming are dropped, so "a; ;b;" gives "a" and "b".
std::vector<std::string> Split(const std::string& S, char By) {
  std::vector<std::string> out;
  std::string part;
  std::istringstream in(S);
  while (std::getline(in, part, By))
    if (std::string t = Trimmed(part); !t.empty()) out.push_back(t);
  return out;
}

}  // namespace

std::vector<THelpTopic> ParseHelpText(const std::string& Text) {
  std::vector<THelpTopic> topics;
  std::istringstream in(Text);
  std::string line;
  while (std::getline(in, line)) {
    line.resize(StripOneCR(line).size());
    if (line.rfind("==", 0) == 0) {
      // Unlike Split this keeps empty fields, so a missing title doesn't shift the keywords into
      // its place. There is at least one field, even for a bare "==", which makes fields[0] valid.
      const std::vector<std::string> fields = [&] {
        std::vector<std::string> f;
        std::string rest = line.substr(2);
        for (size_t bar; (bar = rest.find('|')) != std::string::npos; rest.erase(0, bar + 1))
          f.push_back(Trimmed(rest.substr(0, bar)));
        f.push_back(Trimmed(rest));
        return f;
      }();
      THelpTopic topic;
      // Text that doesn't start with a number gives context 0.
      topic.Context = std::atoi(fields[0].c_str());
      if (fields.size() > 1) topic.Title = fields[1];
      if (fields.size() > 2) topic.Keywords = Split(fields[2], ';');
      topics.push_back(std::move(topic));
    } else if (!topics.empty()) {
      topics.back().Body += line + "\n";
    }
  }
  // Blank lines around a body go, but only newlines are removed at the front, so the first line
  // keeps its indentation.
  for (THelpTopic& t : topics) {
    while (!t.Body.empty() && (t.Body.back() == '\n' || t.Body.back() == ' ')) t.Body.pop_back();
    while (!t.Body.empty() && t.Body.front() == '\n') t.Body.erase(0, 1);
  }
  return topics;
}

// The result points into Topics and is good only while that vector is neither changed nor
// destroyed. With duplicate contexts the first topic wins.
const THelpTopic* FindHelpTopic(const std::vector<THelpTopic>& Topics, int Context) {
  for (const THelpTopic& t : Topics)
    if (t.Context == Context) return &t;
  return nullptr;
}

std::vector<THelpKeyword> HelpIndex(const std::vector<THelpTopic>& Topics) {
  std::vector<THelpKeyword> index;
  for (const THelpTopic& t : Topics)
    for (const std::string& k : t.Keywords) index.push_back({k, t.Context});
  // Stable, so keywords equal but for case stay in topic order.
  std::stable_sort(index.begin(), index.end(), [](const THelpKeyword& A, const THelpKeyword& B) {
    return AsciiLowerCase(A.Keyword) < AsciiLowerCase(B.Keyword);
  });
  return index;
}

std::vector<THelpKeyword> MatchHelpKeyword(const std::vector<THelpKeyword>& Index,
                                           const std::string& Partial) {
  const std::string partial = AsciiLowerCase(Trimmed(Partial));
  std::vector<THelpKeyword> out;
  // A blank Partial matches every entry; matches keep the order of Index.
  for (const THelpKeyword& k : Index)
    if (AsciiLowerCase(k.Keyword).rfind(partial, 0) == 0) out.push_back(k);
  return out;
}

}  // namespace vemba
