/*
 * Gives the platform's local date through one shared clock object.
 */
#include "value/clock.h"

#include <ctime>

namespace tambrix::value {

namespace {

class LocalClock : public Clock {
 public:
  LocalDate Today() override {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
  }
};

}  // namespace

Clock& SystemClock() {
  static LocalClock clock;
  return clock;
}

}  // namespace tambrix::value
