#include "run/outputs_phase.h"

#include <cstdint>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "map/csv_tables.h"
#include "map/geojson.h"
#include "map/graph_files.h"
#include "map/zip_archive.h"
#include "picture/map_document.h"
#include "picture/picture.h"
#include "run/committed_output.h"
#include "run/page_world.h"
#include "value/termination.h"

namespace tambrix::run {

using namespace tambrix::value;

namespace {

constexpr int kPictureSubcode = 2030;
constexpr int kExportSubcode = 2031;
// The document is read back for a picture in blocks of this size when its reader has several threads.
constexpr std::int64_t kPictureDocumentBlock = 8 << 20;
// The call levels a failure's trace names.
constexpr std::string_view kPictureLevel = "PICTURE";
constexpr std::string_view kExportLevel = "EXPORT";

// The files of an export made from the map's content alone (and the figures of the closing summary, for the
// page): pure work on data no one changes any more, so each is made on a thread of its own while the outputs
// before it are written.
std::vector<std::string> EncodedContent(const map::MapContent& content, std::string figures, OutputFormat format) {
  switch (format) {
    case OutputFormat::kGeoJson:
      return {map::GeoJson(content)};
    case OutputFormat::kGexf:
      return {map::Gexf(content)};
    case OutputFormat::kGraphMl:
      return {map::GraphMl(content)};
    case OutputFormat::kCsv:
      return {map::NodeTable(content), map::EdgeTable(content)};
    case OutputFormat::kPage:
      return {MapPageOf(content, std::move(figures))};
    case OutputFormat::kPicture:
    case OutputFormat::kKmz:
      break;
  }
  return {};
}

bool MadeFromContent(OutputFormat format) { return format != OutputFormat::kPicture && format != OutputFormat::kKmz; }

class OutputWriter {
 public:
  OutputWriter(Runtime& runtime, RequestedOutput output, std::future<std::vector<std::string>> made)
      : runtime_(runtime), files_(runtime.plain_files), output_(std::move(output)),
        picture_(output_.format == OutputFormat::kPicture), made_(std::move(made)) {}

  void Run() {
    CallGuard level(runtime_.faults.Calls(), picture_ ? kPictureLevel : kExportLevel);
    CheckTermination(runtime_.faults);
    std::vector<std::string> encoded;
    if (!Encode(encoded)) return;
    const std::vector<std::string> files = FilesOfOutput(output_);
    for (std::size_t k = 0; k < files.size(); ++k) {
      CheckTermination(runtime_.faults);
      if (!RetryWhileAsked(runtime_.faults, [&](RunError& error) {
            return Succeeded(WriteCommittedOutput(files_, files[k], encoded[k]), error);
          })) {
        return;
      }
      encoded[k] = std::string();
      if (picture_) {
        runtime_.summary.NotePicture(files[k]);
      } else {
        runtime_.summary.NoteExport(files[k]);
      }
    }
  }

 private:
  RunError Failure(int gencode, const std::string& name, int oscode) const {
    RunError error = MakeError("BASE", gencode, picture_ ? kPictureSubcode : kExportSubcode);
    error.filename = name;
    error.oscode = oscode;
    error.can_retry = true;
    error.can_default = true;
    // An output asked for and left out is said: no rule of the handler passes it over (a document in use).
    error.always_shown = true;
    return error;
  }

  // The drawing library that could not be loaded, named with the loader's reason, rather than a Write error
  // that would point at the disk.
  RunError LibraryFailure(const picture::UnloadedLibrary& unloaded) const {
    RunError error = Failure(kGenOpen, unloaded.library, 0);
    error.description = "Picture library not loaded";
    error.note = "(" + unloaded.reason + ")";
    return error;
  }

  // Whether a file step succeeded; `error` its failure when not.
  bool Succeeded(const std::optional<OutputFailure>& failed, RunError& error) const {
    if (failed) error = Failure(failed->gencode, failed->file, failed->oscode);
    return !failed;
  }

  // The bytes of each file of the output; false when it is left out.
  bool Encode(std::vector<std::string>& encoded) {
    if (output_.format == OutputFormat::kPicture) return Picture(encoded);
    if (output_.format == OutputFormat::kKmz) return Kmz(encoded);
    encoded = made_.get();
    return true;
  }

  bool Picture(std::vector<std::string>& encoded) {
    // The drawing library and its fonts made ready while the document is read back.
    std::future<void> prepared = std::async(runtime_.work_threads > 1 ? std::launch::async : std::launch::deferred,
                                            picture::PrepareDrawing);
    std::optional<picture::MapContent> map;
    if (!RetryWhileAsked(runtime_.faults, [&](RunError& error) {
          picture::DocumentReader reader(runtime_.work_threads);
          // Blocks large enough that each of the reader's threads gets a stretch worth handing over.
          const std::int64_t block = runtime_.work_threads > 1 ? kPictureDocumentBlock : kDocumentBlock;
          if (!Succeeded(ReadDocumentBack(files_, [&reader](std::string_view bytes) { reader.Read(bytes); }, block),
                         error)) {
            return false;
          }
          map = reader.Finish();
          return true;
        })) {
      return false;
    }
    prepared.get();
    CheckTermination(runtime_.faults);
    const std::string figures = SummaryLine(runtime_.summary);
    const picture::PictureFormat format = picture::FormatOfName(output_.file).value_or(picture::PictureFormat::kPng);
    std::optional<picture::Drawn> drawn;
    if (!RetryWhileAsked(runtime_.faults, [&](RunError& error) {
          if (const std::optional<picture::UnloadedLibrary> unloaded = picture::PictureLibraryFailure()) {
            error = LibraryFailure(*unloaded);
            return false;
          }
          drawn = picture::DrawPicture(*map, format, figures, runtime_.work_threads);
          if (!drawn) error = Failure(kGenWrite, output_.file, 0);
          return drawn.has_value();
        })) {
      return false;
    }
    encoded = {std::move(drawn->bytes)};
    return true;
  }

  bool Kmz(std::vector<std::string>& encoded) {
    std::optional<std::string> archive;
    return RetryWhileAsked(runtime_.faults, [&](RunError& error) {
      map::ZipOfOne zip("doc.kml");
      if (!Succeeded(ReadDocumentBack(files_, [&zip](std::string_view block) { zip.Add(block); }), error)) {
        return false;
      }
      archive = zip.Finish();
      if (!archive) {
        error = Failure(kGenWrite, output_.file, 0);
        return false;
      }
      encoded = {std::move(*archive)};
      return true;
    });
  }

  Runtime& runtime_;
  FileOps& files_;
  const RequestedOutput output_;
  const bool picture_;
  std::future<std::vector<std::string>> made_;  // for an export made from the content
};

}  // namespace

std::vector<RequestedOutput> RequestedOutputs(const Runtime& runtime) {
  std::vector<RequestedOutput> outputs;
  if (runtime.picture_file) outputs.push_back({OutputFormat::kPicture, *runtime.picture_file});
  for (const std::string& file : runtime.export_files) {
    if (const std::optional<OutputFormat> format = ExportFormatOfName(file)) outputs.push_back({*format, file});
  }
  return outputs;
}

void OutputsPhase(Runtime& runtime) {
  std::vector<RequestedOutput> outputs = RequestedOutputs(runtime);
  // Every thread started here is joined before the phase ends, whatever unwinds it: a future of std::async
  // waits for its thread when it goes.
  std::vector<std::future<std::vector<std::string>>> made;
  // Taken here, as the summary will name the outputs once written: the figures alone do not change.
  const std::string figures = MapFigures(runtime.summary);
  for (const RequestedOutput& output : outputs) {
    made.push_back(MadeFromContent(output.format)
                       ? std::async(std::launch::async, EncodedContent, std::cref(runtime.map), figures, output.format)
                       : std::future<std::vector<std::string>>());
  }
  for (std::size_t k = 0; k < outputs.size(); ++k) {
    OutputWriter(runtime, std::move(outputs[k]), std::move(made[k])).Run();
  }
}

}  // namespace tambrix::run
