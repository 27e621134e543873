#pragma once
// Plain server windows for the registry's end-to-end tests: the registry
// makes them through this host, each with a view that keeps its status
// lines, and they connect over the real socket layer.

#include "server/mainconn.h"
#include "server/servwin.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vemba::test {

class TStatusLines final : public TServerView {
 public:
  std::vector<std::string> Lines;
  void AddLine(const std::string& Text) override { Lines.push_back(Text); }
  std::string All() const {
    std::string s;
    for (const std::string& l : Lines) s += l + "\n";
    return s;
  }
};

class TPlainWindowsHost final : public TMainConnHost {
 public:
  TPlainWindowsHost() {
    ConnectionStarted = false;
    SetMainConnHost(this);
  }
  ~TPlainWindowsHost() override {
    Windows.clear();
    SetMainConnHost(nullptr);
    ConnectionStarted = false;
  }
  TServerWindow* MakeServerWindow(const std::string& ProfileFile) override {
    Views.push_back(std::make_unique<TStatusLines>());
    Windows.push_back(std::make_unique<TServerWindow>(ProfileFile, Views.back().get()));
    return Windows.back().get();
  }
  std::string AllLines() const {
    std::string s;
    for (const auto& v : Views) s += v->All() + "====\n";
    return s;
  }

  std::vector<std::unique_ptr<TStatusLines>> Views;
  std::vector<std::unique_ptr<TServerWindow>> Windows;
};

}  // namespace vemba::test
