#pragma once
// Today's date behind one interface, as the file calls are behind FileSystem: the platform's local date for
// the program, a fixed one for tests that compare every byte of a table (its header holds the date of the
// table's last header write).

namespace tambrix::value {

// A calendar date: the year in full (2027), the month 1 to 12, the day 1 to 31.
struct LocalDate {
  int year = 1900;
  int month = 1;
  int day = 1;
  bool operator==(const LocalDate&) const = default;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalDate Today() = 0;
};

// The platform's clock: the local date at the moment of the call. It lives as long as the program.
Clock& SystemClock();

// A clock that always gives `date`.
class FixedClock : public Clock {
 public:
  explicit FixedClock(LocalDate date) : date_(date) {}
  LocalDate Today() override { return date_; }

 private:
  LocalDate date_;
};

}  // namespace tambrix::value
