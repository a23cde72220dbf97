#pragma once
// The companion tables checked against each other and against the answer's places, before anything is
// appended to the geocode table: record n of words.dbf, row and column n of the matrix and place n of the
// answer describe the same place, or the map would join other places with other pairs' widths without a
// sign. Tables made as the companion program makes them pass every check.
//
// In this order, the first problem found is the one given:
// - the matrix has as many records as words.dbf;
// - every VARNAME (as geo.dbf holds it, trimmed, looked up as the run looks up the column it names) names a
//   numeric field of the matrix;
// - every value of those columns is a count: not asterisks (a number too wide for its field), not negative
//   (a fraction or a blank is one);
// - the matrix is symmetric: for places i < j, row j in i's column reads as row i in j's column;
// - when words.dbf has a character field WORD, no place is named as another record's word while that
//   record's place is named otherwise too (places in another order); names are compared as text, as a
//   mention is with its place (value::MatchKey). A place that is named otherwise alone
//   (a geocoder that answered another name for it) is no problem, only noted.
// A check that needs a table or field that is missing is left out: the run fails where it first needs it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "run/tambrix_error.h"
#include "table/work_areas.h"

namespace tambrix::run {

// A place of the answer: the line it stands on and its name as written.
struct AnswerPlace {
  std::int64_t line = 0;
  std::string name;
};

// A place whose name in the answer is not its word in words.dbf, both trimmed of blanks; the word decoded by
// its table's code page (value::DecodedName).
struct RenamedPlace {
  std::string word;
  std::string name;
};

// A problem found, as the failure shows it.
struct AgreementProblem {
  TambrixProblem problem;
  std::string operand;
  std::string note;
};

class TableAgreement {
 public:
  // The matrix's values are checked on up to `threads` threads; every answer is the one of one thread.
  TableAgreement(table::Workspace& tables, int threads) : tables_(tables), threads_(threads) {}

  // The record count of words.dbf, when it is open.
  std::optional<std::int64_t> PlacesExpected() const;

  // The first problem of the tables, and then of the answer's `places` (one per record of words.dbf) named
  // `shown_name`, against them. Reads the tables' records through the table layer (a read that fails raises
  // its failure there) and leaves each table on the record it stood on. Without a problem, Renamed() gives
  // the places named otherwise, in their order.
  std::optional<AgreementProblem> FirstProblem(const std::vector<AnswerPlace>& places, const std::string& shown_name);
  const std::vector<RenamedPlace>& Renamed() const { return renamed_; }

  // Opens the matrix and the word table again in their work areas, so that a check answered Retry reads
  // them as they are now (the user may have mended one); a table that was not open stays closed.
  void ReadAgain();

 private:
  std::optional<AgreementProblem> ColumnProblem(std::vector<table::FieldIndex>& columns);
  std::optional<AgreementProblem> ValueProblem(const std::vector<table::FieldIndex>& columns);
  std::optional<AgreementProblem> FirstAsymmetry(const std::vector<table::FieldIndex>& columns);
  std::optional<AgreementProblem> OrderProblem(const std::vector<AnswerPlace>& places, const std::string& shown_name);

  table::Workspace& tables_;
  int threads_;
  std::vector<RenamedPlace> renamed_;
};

}  // namespace tambrix::run
