#pragma once
// Test doubles for the user's side of failures: an alert that answers from a script and a Faults that
// collects what would go to standard error.

#include <deque>
#include <string>
#include <vector>

#include "value/faults.h"

namespace tambrix::testing {

using namespace tambrix::value;

class ScriptedAlert : public Alert {
 public:
  // Each answer is a button text ("Quit", "Retry", "Default") or "" for Esc; an empty script answers Quit.
  void Answer(std::string button) { script_.push_back(std::move(button)); }

  int Show(std::string_view text, const std::vector<std::string>& buttons) override {
    shown.emplace_back(text);
    offered.push_back(buttons);
    std::string choice = "Quit";
    if (!script_.empty()) {
      choice = script_.front();
      script_.pop_front();
    }
    if (choice.empty()) return 0;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      if (buttons[i] == choice) return static_cast<int>(i + 1);
    }
    return 1;  // a button the failure does not offer: Quit
  }

  std::vector<std::string> shown;
  std::vector<std::vector<std::string>> offered;

 private:
  std::deque<std::string> script_;
};

// A Faults wired to a ScriptedAlert, with standard error captured in `errors`.
struct TestFaults {
  ScriptedAlert alert;
  std::string errors;
  Faults faults{alert, [this](std::string_view text) { errors.append(text); }};
};

}  // namespace tambrix::testing
