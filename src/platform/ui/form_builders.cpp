#include "platform/ui/form_builders.h"

#include <map>

namespace vemba {
namespace {

std::map<std::string, std::function<void()>>& Builders() {
  static std::map<std::string, std::function<void()>> builders;
  return builders;
}

}  // namespace

void SetFormBuilder(const std::string& Name, std::function<void()> Build) {
  if (Build)
    Builders()[Name] = std::move(Build);
  else
    Builders().erase(Name);
}

bool BuildForm(const std::string& Name) {
  auto it = Builders().find(Name);
  if (it == Builders().end()) return false;
  // A copy: the builder may set builders of its own.
  const std::function<void()> build = it->second;
  build();
  return true;
}

}  // namespace vemba
