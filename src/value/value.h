#pragma once
// The dynamically typed value that flows between the parts of the program.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace tambrix::value {

// A number is a 64-bit integer or a double; width and decimals matter only when it becomes text.
struct Number {
  bool is_integer = true;
  std::int64_t integer = 0;
  double real = 0.0;
  std::uint16_t width = 10;
  std::uint16_t decimals = 0;

  static Number Integer(std::int64_t value, std::uint16_t width = 10) {
    return Number{true, value, 0.0, width, 0};
  }
  static Number Real(double value, std::uint16_t width, std::uint16_t decimals) {
    return Number{false, 0, value, width, decimals};
  }
  double AsDouble() const { return is_integer ? static_cast<double>(integer) : real; }
};

class Value;
using List = std::vector<Value>;

// A condition or action evaluated per record. It remembers who wrote it so that a failure inside it is
// traced as "(b)" followed by that procedure's name, at the line of the statement that created it.
struct StoredExpression {
  std::string procedure;
  int line = 0;
  std::string text;
  std::function<Value()> body;
};
using Block = std::shared_ptr<const StoredExpression>;

class Value {
 public:
  struct Nil {
    bool operator==(const Nil&) const = default;
  };

  Value() = default;
  Value(bool logical) : data_(logical) {}
  Value(Number number) : data_(number) {}
  Value(std::string bytes) : data_(std::move(bytes)) {}
  Value(const char* bytes) : data_(std::string(bytes)) {}
  Value(List list) : data_(std::make_shared<List>(std::move(list))) {}
  Value(Block block) : data_(std::move(block)) {}

  bool IsNil() const { return std::holds_alternative<Nil>(data_); }
  bool IsLogical() const { return std::holds_alternative<bool>(data_); }
  bool IsNumber() const { return std::holds_alternative<Number>(data_); }
  bool IsString() const { return std::holds_alternative<std::string>(data_); }
  bool IsList() const { return std::holds_alternative<std::shared_ptr<List>>(data_); }
  // The logical true, as a condition takes it: anything else, nil included, is not.
  bool IsTrue() const { return IsLogical() && Logical(); }

  // The accessors require the matching kind; callers check it first.
  bool Logical() const { return std::get<bool>(data_); }
  const Number& Num() const { return std::get<Number>(data_); }
  const std::string& Str() const { return std::get<std::string>(data_); }
  std::string& Str() { return std::get<std::string>(data_); }
  List& Items() const { return *std::get<std::shared_ptr<List>>(data_); }

 private:
  // A list is shared, as the program's list of entry fields is one list seen through several names.
  std::variant<Nil, bool, Number, std::string, std::shared_ptr<List>, Block> data_;
};

}  // namespace tambrix::value
