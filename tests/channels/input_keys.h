#pragma once
// The widgets the key routine works on, as a test sees them: the text it
// put into the input line and the pages it scrolled.

#include "channels/childwin.h"

#include <optional>
#include <string>

namespace vemba::test {

struct RecordingInputLine {
  std::optional<std::string> Text;  // what the line shows after the key, when it was set
  int Sets = 0, PagesUp = 0, PagesDown = 0;
  TInputKeyWidgets Widgets() {
    return {[this](const std::string& T) {
              Text = T;
              ++Sets;
            },
            [this](bool Up) { ++(Up ? PagesUp : PagesDown); }};
  }
};

// One key in W's input line: the line's text afterwards, nullopt when the
// key left it as it was.
inline std::optional<std::string> PressKey(TMessageWindow& W, int Key, Qt::KeyboardModifiers Shift = {}) {
  RecordingInputLine line;
  HandleInputKey(W.Server(), &W, line.Widgets(), W.FMultiLine, Shift, Key, W.FHistoryIndex,
                 W.FInputHistory.get());
  return line.Text;
}

}  // namespace vemba::test
