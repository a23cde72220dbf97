// Fuzzes the parse of delimited text into record images. The first bytes of the input choose the record
// layout and a read buffer size; the rest is the text. Besides the sanitizers' findings, it stops on any
// image that is not a whole record with a blank deletion flag, on more records than lines, on a numeric
// field that is neither right-aligned digits nor asterisks, and on a result that depends on the buffer
// size or on how the source splits its reads.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "table/delimited_parser.h"

namespace {

using tambrix::table::ByteSource;
using tambrix::table::DelimitedField;
using tambrix::table::DelimitedFieldKind;
using tambrix::table::DelimitedLayout;
using tambrix::table::DelimitedParser;

struct Input {
  const std::uint8_t* data;
  std::size_t size;
  std::uint8_t Take() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
};

DelimitedLayout TakeLayout(Input& input) {
  DelimitedLayout layout;
  const int count = input.Take() % 6;
  for (int i = 0; i < count; ++i) {
    const std::uint8_t shape = input.Take();
    DelimitedField field;
    field.offset = layout.record_length;
    if (shape & 0x80) {
      field.kind = DelimitedFieldKind::kNumeric;
      field.width = 1 + (shape & 0x0F);
      field.decimals = (shape >> 4) & 0x07;
    } else {
      field.kind = DelimitedFieldKind::kCharacter;
      field.width = shape & 0x3F;
    }
    layout.record_length += field.width;
    layout.fields.push_back(field);
  }
  return layout;
}

ByteSource Source(std::string_view text, std::size_t piece) {
  return [text, piece, at = std::size_t{0}](char* into, std::size_t count) mutable -> std::ptrdiff_t {
    std::size_t n = text.size() - at;
    if (n > count) n = count;
    if (n > piece) n = piece;
    std::memcpy(into, text.data() + at, n);
    at += n;
    return static_cast<std::ptrdiff_t>(n);
  };
}

std::vector<std::string> Parse(const DelimitedLayout& layout, std::string_view text, std::size_t buffer,
                               std::size_t piece) {
  DelimitedParser parser(layout, Source(text, piece), buffer);
  std::vector<std::string> images;
  while (parser.Next()) images.push_back(parser.Image());
  if (parser.Next()) std::abort();
  return images;
}

bool IsNumericText(std::string_view text) {
  if (text.find_first_not_of('*') == std::string_view::npos) return true;
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return false;
  std::size_t at = start;
  if (text[at] == '-') ++at;
  bool digit = false;
  for (; at < text.size(); ++at) {
    if (text[at] >= '0' && text[at] <= '9') {
      digit = true;
    } else if (text[at] != '.') {
      return false;
    }
  }
  return digit;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input input{data, size};
  const DelimitedLayout layout = TakeLayout(input);
  const std::size_t buffer = 1 + input.Take() % 16;
  const std::size_t piece = 1 + input.Take() % 7;
  const std::string_view text(reinterpret_cast<const char*>(input.data), input.size);

  const std::vector<std::string> images = Parse(layout, text, DelimitedParser::kBufferSize, SIZE_MAX);
  std::size_t line_feeds = 0;
  for (const char byte : text) line_feeds += byte == '\n';
  if (images.size() > line_feeds + 1) std::abort();

  for (const std::string& image : images) {
    if (image.size() != layout.record_length || image[0] != ' ') std::abort();
    for (const DelimitedField& field : layout.fields) {
      const std::string_view bytes = std::string_view(image).substr(field.offset, field.width);
      // A numeric field is either untouched (the line ended before it) or holds rendered text.
      if (field.kind == DelimitedFieldKind::kNumeric && bytes.find_first_not_of(' ') != std::string_view::npos &&
          !IsNumericText(bytes)) {
        std::abort();
      }
    }
  }
  if (Parse(layout, text, buffer, piece) != images) std::abort();
  return 0;
}
