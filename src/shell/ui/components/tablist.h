#pragma once
// A list box whose tab stops are given in percent of its width.

#include <QListWidget>

#include <array>
#include <stdexcept>
#include <string>

namespace vemba {

class EOrderException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Up to ten whole numbers, separated by "," or blanks, each 0..200 and each
// larger than the one before; unused places are 0. Raises EOrderException.
std::array<int, 10> ParseTabPercentages(const std::string& Text);
// The numbers joined by ", ", up to the first 0 after the first.
std::string FormatTabPercentages(const std::array<int, 10>& Stops);

class TTabListBox : public QListWidget {
 public:
  explicit TTabListBox(QWidget* Parent = nullptr);

  std::string TabPercentages() const { return FormatTabPercentages(FStops); }
  // Raises EOrderException and keeps the old stops on a bad text.
  void SetTabPercentages(const std::string& Text);
  // The stops in pixels of the current width; empty: the default stops.
  std::vector<int> TabStopPixels() const;

 private:
  std::array<int, 10> FStops{};
};

}  // namespace vemba
