#pragma once
// The whole conversion in process, as main runs it, on a project given as files: written into a fresh
// directory, run with the KML phase's shortcuts taken or plain, and everything a user or a later program
// can see collected, so that two runs can be compared and their first difference named.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/memory_backend.h"
#include "map/map_content.h"
#include "run/kml_shortcuts.h"
#include "run/map_summary.h"
#include "run/program.h"
#include "run/runtime.h"
#include "support/map_content_check.h"
#include "support/scratch_dir.h"
#include "value/faults.h"
#include "value/file_system.h"

namespace tambrix::testing {

// Project files by name.
using ProjectFiles = std::map<std::string, std::string>;

// Answers the k-th alert with answers[k % size] when the failure offers it, else Quit; Quit from the 20th
// alert on, so that a failure retried forever still ends.
class CyclingAlert : public value::Alert {
 public:
  explicit CyclingAlert(std::vector<std::string> answers) : answers_(std::move(answers)) {}
  int Show(std::string_view text, const std::vector<std::string>& buttons) override {
    std::string shown(text);
    for (const std::string& button : buttons) shown += " [" + button + "]";
    this->shown.push_back(std::move(shown));
    const std::string wanted =
        this->shown.size() >= 20 || answers_.empty() ? "Quit" : answers_[(this->shown.size() - 1) % answers_.size()];
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      if (buttons[i] == wanted) return static_cast<int>(i + 1);
    }
    return 1;
  }
  std::vector<std::string> shown;  // each alert's text, then its buttons

 private:
  std::vector<std::string> answers_;
};

struct WholeRun {
  int status = 0;
  std::string errors;               // standard error
  std::vector<std::string> alerts;  // text and buttons
  ProjectFiles files;               // every file the directory holds afterwards
  run::MapSummary summary;
  map::MapContent map;  // what the run collected of the map
  std::int64_t shortcuts_taken = 0;
  std::string broken_assumption;  // what the KML phase's check found (run::BrokenAssumption), if anything
};

inline std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the conversion on `project` in a fresh directory, the geocoder file's name typed at the prompt,
// every file call through `files` and every alert answered by `alert` (its texts are not collected); the
// run's work split over `threads` threads, or as many as the program takes on this machine when 0.
inline WholeRun RunWholeConversion(const ProjectFiles& project, run::Shortcuts shortcuts, value::FileSystem& files,
                                   value::Alert& alert, int threads = 0) {
  ScratchDir dir;
  for (const auto& [name, bytes] : project) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  WholeRun outcome;
  {
    console::MemoryBackend backend(25, 80, console::InputKind::kScripted);
    backend.Bytes("geo.txt\n");
    run::Program program(
        backend, files, alert, [&outcome](std::string_view text) { outcome.errors.append(text); },
        {.shortcuts = shortcuts});
    if (threads > 0) program.GetRuntime().work_threads = threads;
    try {
      outcome.status = program.Run();
    } catch (const run::BrokenAssumption& broken) {
      outcome.broken_assumption = broken.what();
    }
    outcome.summary = program.GetRuntime().summary;
    outcome.map = program.GetRuntime().map;
    outcome.shortcuts_taken = program.GetRuntime().shortcuts_taken;
  }
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    outcome.files[entry.path().filename().string()] = ReadWhole(entry.path());
  }
  return outcome;
}

// The same with every alert answered from `answers`, as CyclingAlert does, and its texts collected.
inline WholeRun RunWholeConversion(const ProjectFiles& project, run::Shortcuts shortcuts, value::FileSystem& files,
                                   const std::vector<std::string>& answers, int threads = 0) {
  CyclingAlert alert(answers);
  WholeRun outcome = RunWholeConversion(project, shortcuts, files, static_cast<value::Alert&>(alert), threads);
  outcome.alerts = alert.shown;
  return outcome;
}

// Where two texts first differ: the line (from 1) and both lines, or the byte (from 0) and both bytes for
// a file that is not text.
inline std::string FirstDifferenceIn(std::string_view name, const std::string& plain, const std::string& taken,
                                     bool text) {
  std::size_t at = 0;
  while (at < plain.size() && at < taken.size() && plain[at] == taken[at]) ++at;
  std::ostringstream out;
  if (text) {
    const std::size_t start = plain.rfind('\n', at == 0 ? 0 : at - 1);
    const std::size_t from = start == std::string::npos || at == 0 ? 0 : start + 1;
    const std::size_t line = static_cast<std::size_t>(std::count(plain.begin(), plain.begin() + from, '\n')) + 1;
    auto line_of = [from](const std::string& all) {
      if (from >= all.size()) return std::string("(end)");
      const std::size_t end = all.find('\n', from);
      return "\"" + all.substr(from, end == std::string::npos ? std::string::npos : end - from) + "\"";
    };
    out << name << " line " << line << ": plain " << line_of(plain) << ", shortcuts " << line_of(taken);
  } else {
    auto byte_of = [at](const std::string& all) {
      return at < all.size() ? std::to_string(static_cast<unsigned char>(all[at])) : std::string("(end)");
    };
    out << name << " byte " << at << ": plain " << byte_of(plain) << ", shortcuts " << byte_of(taken);
  }
  return out.str();
}

// The first difference between a plain run and one with shortcuts, in what the user or a later program
// sees, the closing summary included; nullopt when there is none. An assumption of the shortcuts that either
// run broke comes first: the two paths may agree on a run that breaks it.
inline std::optional<std::string> FirstDifference(const WholeRun& plain, const WholeRun& taken) {
  if (!plain.broken_assumption.empty()) return "plain run: " + plain.broken_assumption;
  if (!taken.broken_assumption.empty()) return "run with shortcuts: " + taken.broken_assumption;
  if (plain.status != taken.status) {
    return "exit status: plain " + std::to_string(plain.status) + ", shortcuts " + std::to_string(taken.status);
  }
  if (plain.errors != taken.errors) return FirstDifferenceIn("standard error", plain.errors, taken.errors, true);
  for (std::size_t i = 0; i < plain.alerts.size() || i < taken.alerts.size(); ++i) {
    const std::string a = i < plain.alerts.size() ? plain.alerts[i] : "(none)";
    const std::string b = i < taken.alerts.size() ? taken.alerts[i] : "(none)";
    if (a != b) return "alert " + std::to_string(i + 1) + ": plain \"" + a + "\", shortcuts \"" + b + "\"";
  }
  for (const auto& [name, bytes] : plain.files) {
    const auto other = taken.files.find(name);
    if (other == taken.files.end()) return name + ": only the plain run left it";
    const bool text = name.ends_with(".txt") || name.ends_with(".kml");
    if (other->second != bytes) return FirstDifferenceIn(name, bytes, other->second, text);
  }
  for (const auto& [name, bytes] : taken.files) {
    if (!plain.files.contains(name)) return name + ": only the run with shortcuts left it";
  }
  // The summary's counts are taken where the shortcuts and the statements meet; a count kept on one path
  // only shows here, even where the files agree.
  if (plain.summary.Complete() != taken.summary.Complete()) {
    return std::string("summary: plain ") + (plain.summary.Complete() ? "complete" : "not complete") +
           ", shortcuts " + (taken.summary.Complete() ? "complete" : "not complete");
  }
  const std::string plain_summary = run::SummaryLine(plain.summary);
  const std::string taken_summary = run::SummaryLine(taken.summary);
  if (plain_summary != taken_summary) {
    return "summary: plain \"" + plain_summary + "\", shortcuts \"" + taken_summary + "\"";
  }
  // The map's content is collected where the summary is counted, so it shows the same kind of difference.
  if (const auto difference = FirstContentDifference(plain.map, taken.map)) return "map content: " + *difference;
  return std::nullopt;
}

}  // namespace tambrix::testing
