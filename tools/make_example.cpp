// make_example: writes the input files of a tambrix project — the three companion tables coocc.dbf, words.dbf and
// cs2.dbf, and the geocoder's answer geo.txt — either the small bundled example or a generated project of any size.
//
// It carries its own small dBase writer on purpose: the files it makes are fixtures for the program's table store,
// so they must not be written by that same store.
//
//   make_example --example DIR
//   make_example --places N --mentions M --density PERCENT [--seed S] [--lf] [--country-width W] DIR
//
// DIR is created when it does not exist yet.
//
// The generated project is valid throughout: every place is found by the geocoder (no 0,0 line), record n of the
// word table, of the co-occurrence table and of the geocoder answer (after its header line) describe the same place,
// and every VARNAME names a numeric column of the co-occurrence table.

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tambrix {

namespace {

// ---------------------------------------------------------------------------------------------------------------
// dBase writer: a 32-byte header, 32-byte field descriptors, 0x0D 0x00, fixed-length records, one 0x1A.

constexpr std::size_t kHeaderSize = 32;
constexpr std::size_t kDescriptorSize = 32;
constexpr char kEndOfFile = 0x1A;

struct Field {
  std::string name;  // at most 10 characters, upper case
  char type;         // 'C' or 'N'
  int width;
  int decimals;
};

struct Date {
  int year;
  int month;
  int day;
};

class File {
 public:
  explicit File(const std::string& path) : file_(std::fopen(path.c_str(), "wb")), path_(path) {
    if (file_ == nullptr) throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
    buffer_ = std::make_unique<char[]>(kBufferSize);
    std::setvbuf(file_, buffer_.get(), _IOFBF, kBufferSize);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() {
    if (file_ != nullptr) std::fclose(file_);
  }

  void Write(std::string_view bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) Fail();
  }
  void Seek(long offset) {
    if (std::fseek(file_, offset, SEEK_SET) != 0) Fail();
  }
  void Close() {
    std::FILE* file = file_;
    file_ = nullptr;
    if (std::fclose(file) != 0) Fail();
  }

 private:
  static constexpr std::size_t kBufferSize = 1 << 20;
  [[noreturn]] void Fail() const { throw std::runtime_error("cannot write " + path_ + ": " + std::strerror(errno)); }

  std::FILE* file_;
  std::string path_;
  std::unique_ptr<char[]> buffer_;
};

void PutLittleEndian(std::string& bytes, std::size_t offset, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

class DbfWriter {
 public:
  DbfWriter(const std::string& path, std::vector<Field> fields, Date date)
      : file_(path), fields_(std::move(fields)), date_(date) {
    if (fields_.empty()) throw std::runtime_error(path + ": a table needs at least one field");
    record_length_ = 1;
    for (const Field& field : fields_) record_length_ += field.width;
    file_.Write(Header());
    for (const Field& field : fields_) {
      std::string descriptor(kDescriptorSize, '\0');
      std::copy_n(field.name.begin(), std::min<std::size_t>(field.name.size(), 10), descriptor.begin());
      descriptor[11] = field.type;
      descriptor[16] = static_cast<char>(field.width & 0xFF);
      descriptor[17] = static_cast<char>(field.type == 'C' ? (field.width >> 8) : field.decimals);
      file_.Write(descriptor);
    }
    file_.Write(std::string_view("\r\0", 2));
    record_.reserve(record_length_);
  }

  // One record: a space as its deletion flag, then each value at its field's width.
  void BeginRecord() {
    record_.assign(1, ' ');
    next_field_ = 0;
  }
  void PutText(std::string_view text) {
    const Field& field = NextField('C');
    std::string value(text.substr(0, field.width));
    value.resize(field.width, ' ');
    record_ += value;
  }
  void PutInteger(long long number) {
    const Field& field = NextField('N');
    std::string digits = std::to_string(number);
    if (static_cast<int>(digits.size()) > field.width) digits.assign(field.width, '*');
    record_.append(field.width - digits.size(), ' ');
    record_ += digits;
  }
  void EndRecord() {
    if (next_field_ != fields_.size()) throw std::logic_error("record ended before its last field");
    file_.Write(record_);
    ++record_count_;
  }

  // Writes the end-of-file byte and the header again, now with the record count.
  void Close() {
    file_.Write(std::string_view(&kEndOfFile, 1));
    file_.Seek(0);
    file_.Write(Header());
    file_.Close();
  }

 private:
  const Field& NextField(char type) {
    if (next_field_ >= fields_.size() || fields_[next_field_].type != type)
      throw std::logic_error("value does not match the next field " +
                             (next_field_ < fields_.size() ? fields_[next_field_].name : std::string("(none)")));
    return fields_[next_field_++];
  }

  std::string Header() const {
    std::string header(kHeaderSize, '\0');
    header[0] = 0x03;
    header[1] = static_cast<char>((date_.year - 1900) % 256);
    header[2] = static_cast<char>(date_.month);
    header[3] = static_cast<char>(date_.day);
    PutLittleEndian(header, 4, record_count_, 4);
    PutLittleEndian(header, 8, static_cast<std::uint32_t>(kHeaderSize + kDescriptorSize * fields_.size() + 2), 2);
    PutLittleEndian(header, 10, static_cast<std::uint32_t>(record_length_), 2);
    return header;
  }

  File file_;
  std::vector<Field> fields_;
  Date date_;
  std::size_t record_length_ = 0;
  std::uint32_t record_count_ = 0;
  std::string record_;
  std::size_t next_field_ = 0;
};

// ---------------------------------------------------------------------------------------------------------------
// The project: places in record order, mentions, and the co-occurrence value of each pair.

struct Place {
  std::string name;       // the geocoder's name column and the mention table's COUNTRY value
  std::string desc;       // the geocoder's description column
  std::string latitude;   // as the geocoder writes it
  std::string longitude;
  std::string varname;    // the place's column in the co-occurrence table
};

// splitmix64: the same numbers on every platform and compiler, unlike the standard distributions.
std::uint64_t Mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() { return Mix(state_++); }
  // Uniform in [0, 1).
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  std::uint64_t Below(std::uint64_t bound) { return Next() % bound; }

 private:
  std::uint64_t state_;
};

struct Project {
  std::vector<Place> places;
  std::vector<std::string> mentions;  // COUNTRY of each record of cs2.dbf
  int column_width = 4;               // width of the co-occurrence columns
  int country_width = 40;             // width of cs2.dbf's COUNTRY field
  double density = 0.1;               // share of place pairs that co-occur
  std::uint64_t seed = 1;
  Date date{2024, 5, 1};
  bool lf_line_ends = false;
};

// Symmetric, so that the upper triangle the program reads and the lower one agree; 0 on the diagonal.
long long Cooccurrence(const Project& project, std::size_t i, std::size_t j) {
  if (i == j) return 0;
  const std::uint64_t h = Mix(project.seed * 0x100000001B3ULL ^ (std::min(i, j) << 32 | std::max(i, j)));
  if (static_cast<double>(h >> 11) * 0x1.0p-53 >= project.density) return 0;
  const long long limit = project.column_width >= 4 ? 500 : 9;
  return 1 + static_cast<long long>((h & 0xFFFF) * (h & 0xFFFF) % (limit * limit)) / limit;
}

// ---------------------------------------------------------------------------------------------------------------
// The bundled example: real places, their geocoder answer as the geocoder wrote it.

struct ExamplePlace {
  const char* name;
  const char* desc;
  const char* latitude;
  const char* longitude;
  const char* varname;
  int weight;  // how often the documents mention it
};

constexpr ExamplePlace kExamplePlaces[] = {
    {"Amsterdam", "Amsterdam, NL", "52.3702157", "4.8951679", "AMSTERDAM", 40},
    {"Rotterdam", "Rotterdam, NL", "51.9244201", "4.4777325", "ROTTERDAM", 22},
    {"Den Haag", "Den Haag, NL", "52.0704978", "4.3006999", "DENHAAG", 15},
    {"Utrecht", "Utrecht, NL", "52.0907374", "5.1214201", "UTRECHT", 9},
    {"Brussel", "Brussel, BE", "50.8503396", "4.3517103", "BRUSSEL", 25},
    {"Antwerpen", "Antwerpen, BE", "51.2194475", "4.4024643", "ANTWERPEN", 12},
    {"Namur", "Namur, BE", "50.4673883", "4.8719854", "NAMUR", 0},
    {"Luxembourg", "Luxembourg, LU", "49.611621", "6.1319346", "LUXEMBOURG", 4},
    {"Paris", "Paris, FR", "48.856614", "2.3522219", "PARIS", 35},
    {"Lyon", "Lyon, FR", "45.764043", "4.835659", "LYON", 6},
    {"Marseille", "Marseille, FR", "43.296482", "5.36978", "MARSEILLE", 5},
    {"Genève", "Genève, CH", "46.2043907", "6.1431577", "GENEVE", 8},
    {"Zürich", "Zürich, CH", "47.3768866", "8.541694", "ZURICH", 7},
    {"Bern", "Bern, CH", "46.9479739", "7.4474468", "BERN", 1},
    {"Köln", "Köln, DE", "50.937531", "6.9602786", "KOLN", 10},
    {"Berlin", "Berlin, DE", "52.5200066", "13.404954", "BERLIN", 30},
    {"Hamburg", "Hamburg, DE", "53.5510846", "9.9936818", "HAMBURG", 11},
    {"München", "München, DE", "48.1351253", "11.5819805", "MUNCHEN", 9},
    {"Wien", "Wien, AT", "48.2081743", "16.3738189", "WIEN", 14},
    {"Praha", "Praha, CZ", "50.0755381", "14.4378005", "PRAHA", 8},
    {"Kraków", "Kraków, PL", "50.0646501", "19.9449799", "KRAKOW", 3},
    {"Warszawa", "Warszawa, PL", "52.2296756", "21.0122287", "WARSZAWA", 6},
    {"København", "København, DK", "55.6760968", "12.5683372", "KOBENHAVN", 7},
    {"Oslo", "Oslo, NO", "59.9138688", "10.7522454", "OSLO", 5},
    {"Stockholm", "Stockholm, SE", "59.3293235", "18.0685808", "STOCKHOLM", 6},
    {"Helsinki", "Helsinki, FI", "60.1698557", "24.938379", "HELSINKI", 2},
    {"Reykjavík", "Reykjavík, IS", "64.146582", "-21.9426354", "REYKJAVIK", 1},
    {"London", "London, UK", "51.5073509", "-0.1277583", "LONDON", 33},
    {"Dublin", "Dublin, IE", "53.3498053", "-6.2603097", "DUBLIN", 4},
    {"Edinburgh", "Edinburgh, UK", "55.953252", "-3.188267", "EDINBURGH", 3},
    {"Lisboa", "Lisboa, PT", "38.7222524", "-9.1393366", "LISBOA", 5},
    {"Madrid", "Madrid, ES", "40.4167754", "-3.7037902", "MADRID", 12},
    {"Barcelona", "Barcelona, ES", "41.3850639", "2.1734035", "BARCELONA", 10},
    {"Roma", "Roma, IT", "41.9027835", "12.4963655", "ROMA", 18},
    {"Napoli", "Napoli, IT", "40.8517746", "14.2681244", "NAPOLI", 2},
    {"Athína", "Athína, GR", "37.9838096", "23.7275388", "ATHINA", 4},
    {"İstanbul", "İstanbul, TR", "41.0082376", "28.9783589", "ISTANBUL", 6},
    {"New York", "New York, NY, USA", "40.7127837", "-74.0059413", "NEWYORK", 20},
    {"San Francisco", "San Francisco, CA, USA", "37.7749295", "-122.4194155", "SANFRANCIS", 3},
    {"Buenos Aires", "Buenos Aires, AR", "-34.6036844", "-58.3815591", "BUENOSAIRE", 2},
    {"São Paulo", "São Paulo, BR", "-23.5505199", "-46.6333094", "SAOPAULO", 1},
    {"Sydney", "Sydney NSW, AU", "-33.8688197", "151.2092955", "SYDNEY", 2},
    {"Cape Town", "Cape Town, ZA", "-33.9248685", "18.4240553", "CAPETOWN", 1},
    {"Tokyo", "Tokyo, JP", "35.6894875", "139.6917064", "TOKYO", 5},
};

// Mentions the documents make of names that are no place of the project, or that differ from its name in case:
// they count for no placemark.
constexpr const char* kStrayMentions[] = {"Europe", "amsterdam", "Atlantis", "PARIS", "Holland", "Europe"};

Project BundledExample() {
  Project project;
  project.seed = 7;
  project.density = 0.15;
  project.column_width = 3;
  for (const ExamplePlace& place : kExamplePlaces)
    project.places.push_back({place.name, place.desc, place.latitude, place.longitude, place.varname});
  for (const ExamplePlace& place : kExamplePlaces)
    for (int k = 0; k < place.weight; ++k) project.mentions.emplace_back(place.name);
  for (const char* stray : kStrayMentions) project.mentions.emplace_back(stray);
  // The documents are read in their own order, not grouped by place.
  Random random(project.seed);
  for (std::size_t k = project.mentions.size(); k > 1; --k) std::swap(project.mentions[k - 1], project.mentions[random.Below(k)]);
  return project;
}

// ---------------------------------------------------------------------------------------------------------------
// A generated project: invented place names, coordinates anywhere on land or sea, mentions skewed towards a few
// places as real documents are.

constexpr std::array<std::string_view, 24> kFirstSyllables = {"Kar", "Vel", "Ost", "Bran", "Mor", "Ta", "Lin",
                                                              "Sel", "Dor", "Ha", "Gre", "Ul", "Bel", "Rav",
                                                              "Zu", "Fen", "Ko", "Mar", "Ny", "Ås", "Ber", "Sto",
                                                              "Vil", "Ém"};
constexpr std::array<std::string_view, 16> kMiddleSyllables = {"", "", "", "a", "en", "o", "i", "er", "ü", "an",
                                                               "el", "or", "u", "ø", "is", "ar"};
constexpr std::array<std::string_view, 20> kLastSyllables = {"burg", "dam", "ville", "holm", "stad", "grad", "wick",
                                                             "berg", "mouth", "ton", "heim", "ford", "polis", "by",
                                                             "feld", "port", "sund", "dal", "ow", "es"};

std::string Decimal(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string result(text);
  // The geocoder drops trailing zeros.
  while (result.back() == '0') result.pop_back();
  if (result.back() == '.') result.pop_back();
  return result;
}

Project GeneratedProject(std::size_t places, std::size_t mentions, double density, std::uint64_t seed) {
  Project project;
  project.seed = seed;
  project.density = density;
  project.column_width = 6;
  Random random(seed);
  std::vector<std::string> used;
  for (std::size_t i = 0; i < places; ++i) {
    std::string name;
    name += kFirstSyllables[random.Below(kFirstSyllables.size())];
    name += kMiddleSyllables[random.Below(kMiddleSyllables.size())];
    name += kLastSyllables[random.Below(kLastSyllables.size())];
    if (random.Below(8) == 0) name = (random.Below(2) == 0 ? "Nieuw " : "Sankt ") + name;
    // Names repeat among thousands of places; a number after the name tells them apart, as a gazetteer does.
    if (std::find(used.begin(), used.end(), name) != used.end()) name += " " + std::to_string(i + 1);
    used.push_back(name);
    const double latitude = -60.0 + 130.0 * random.Unit();
    const double longitude = -180.0 + 360.0 * random.Unit();
    char varname[24];  // "P" and up to twenty digits of a size_t
    std::snprintf(varname, sizeof varname, "P%04zu", i + 1);
    project.places.push_back({name, name + ", XX", Decimal(latitude, 7), Decimal(longitude, 7), varname});
  }
  // Mention weights fall with rank (1 / rank), so a few places dominate; one mention in twenty names no place.
  std::vector<double> cumulative(places);
  double total = 0;
  for (std::size_t i = 0; i < places; ++i) cumulative[i] = total += 1.0 / static_cast<double>(1 + (Mix(seed + i) % places));
  project.mentions.reserve(mentions);
  for (std::size_t k = 0; k < mentions; ++k) {
    if (places == 0 || random.Below(20) == 0) {
      project.mentions.emplace_back("Elsewhere");
      continue;
    }
    const double target = random.Unit() * total;
    const auto found = std::upper_bound(cumulative.begin(), cumulative.end(), target);
    project.mentions.push_back(project.places[std::min<std::size_t>(found - cumulative.begin(), places - 1)].name);
  }
  return project;
}

// ---------------------------------------------------------------------------------------------------------------
// Writing the four files.

void WriteProject(const Project& project, const std::string& dir) {
  const std::size_t n = project.places.size();
  {
    std::vector<Field> fields;
    for (const Place& place : project.places) fields.push_back({place.varname, 'N', project.column_width, 0});
    if (fields.empty()) fields.push_back({"NONE", 'N', project.column_width, 0});
    DbfWriter coocc(dir + "/coocc.dbf", fields, project.date);
    for (std::size_t j = 0; j < n; ++j) {
      coocc.BeginRecord();
      for (std::size_t i = 0; i < n; ++i) coocc.PutInteger(Cooccurrence(project, i, j));
      coocc.EndRecord();
    }
    coocc.Close();
  }
  {
    DbfWriter words(dir + "/words.dbf", {{"WORD", 'C', 40, 0}, {"VARNAME", 'C', 10, 0}}, project.date);
    for (const Place& place : project.places) {
      words.BeginRecord();
      words.PutText(place.name);
      words.PutText(place.varname);
      words.EndRecord();
    }
    words.Close();
  }
  {
    DbfWriter cs2(dir + "/cs2.dbf", {{"DOC", 'N', 6, 0}, {"COUNTRY", 'C', project.country_width, 0}}, project.date);
    std::size_t document = 1;
    for (std::size_t k = 0; k < project.mentions.size(); ++k) {
      if (Mix(project.seed ^ k) % 12 == 0) ++document;
      cs2.BeginRecord();
      cs2.PutInteger(static_cast<long long>(document));
      cs2.PutText(project.mentions[k]);
      cs2.EndRecord();
    }
    cs2.Close();
  }
  {
    File geo(dir + "/geo.txt");
    const std::string_view line_end = project.lf_line_ends ? "\n" : "\r\n";
    const auto column = [](const std::string& value) {
      return value.find(',') == std::string::npos ? value : '"' + value + '"';
    };
    geo.Write("latitude,longitude,name,desc,color,source,precision");
    geo.Write(line_end);
    for (const Place& place : project.places) {
      geo.Write(place.latitude + "," + place.longitude + "," + column(place.name) + "," + column(place.desc) +
                ",,Google,city/town");
      geo.Write(line_end);
    }
    geo.Close();
  }
}

[[noreturn]] void Usage() {
  std::fputs(
      "usage: make_example --example DIR\n"
      "       make_example --places N --mentions M --density PERCENT [--seed S] [--lf] [--country-width W] DIR\n"
      "Writes coocc.dbf, words.dbf, cs2.dbf and geo.txt into DIR, created when missing. W (1 to 254, default 40) is\n"
      "the width of cs2.dbf's COUNTRY field; a mention longer than W is cut to it.\n",
      stderr);
  std::exit(2);
}

double Number(const char* text) {
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  if (end == text || *end != '\0' || !(value >= 0)) Usage();
  return value;
}

int Main(int argc, char** argv) {
  bool example = false;
  bool lf = false;
  double places = -1, mentions = -1, density = -1, seed = 1, country_width = 40;
  std::string dir;
  for (int k = 1; k < argc; ++k) {
    const std::string_view arg = argv[k];
    const auto value = [&]() -> const char* {
      if (k + 1 >= argc) Usage();
      return argv[++k];
    };
    if (arg == "--example") example = true;
    else if (arg == "--lf") lf = true;
    else if (arg == "--places") places = Number(value());
    else if (arg == "--mentions") mentions = Number(value());
    else if (arg == "--density") density = Number(value());
    else if (arg == "--seed") seed = Number(value());
    else if (arg == "--country-width") country_width = Number(value());
    else if (!arg.empty() && arg[0] != '-' && dir.empty()) dir = arg;
    else Usage();
  }
  if (dir.empty()) Usage();
  if (country_width < 1 || country_width > 254 || country_width != static_cast<int>(country_width)) Usage();
  Project project;
  if (example) {
    project = BundledExample();
  } else {
    if (places < 0 || mentions < 0 || density < 0 || density > 100) Usage();
    // A header holds at most 2,046 field descriptors.
    if (places > 2046) {
      std::fputs("make_example: at most 2046 places (one column each)\n", stderr);
      return 2;
    }
    project = GeneratedProject(static_cast<std::size_t>(places), static_cast<std::size_t>(mentions), density / 100,
                               static_cast<std::uint64_t>(seed));
  }
  project.lf_line_ends = lf;
  project.country_width = static_cast<int>(country_width);
  std::filesystem::create_directories(dir);
  WriteProject(project, dir);
  return 0;
}

}  // namespace
}  // namespace tambrix

int main(int argc, char** argv) {
  try {
    return tambrix::Main(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_example: %s\n", error.what());
    return 1;
  }
}
