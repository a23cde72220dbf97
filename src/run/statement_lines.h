#pragma once
// The source line of every statement of the run, in one table: the line the traces of a failure and a
// cancel report show ("Called from TAMBRIX(113)"). The phases and the shortcuts that stand for their
// statements (kml_shortcuts.h) take their lines from here alone, so that a statement inserted moves the
// lines after it in this file only, and a shortcut reports the line of the statement it stands for. A line
// that holds no statement (a comment, a loop's end, a statement that was taken away) has no name.

namespace tambrix::run {

// The companion program's tables opened (conversion_run.cpp).
inline constexpr int kLineSelectMatrix = 3;
inline constexpr int kLineUseMatrix = 4;
inline constexpr int kLineSelectWords = 5;
inline constexpr int kLineUseWords = 6;
inline constexpr int kLineSelectMentions = 7;
inline constexpr int kLineUseMentions = 8;
inline constexpr int kLineSelectGeocode = 10;

// The geocode table built (geocode_phase.cpp): temp.dbf, its four rows, geo.dbf from it.
inline constexpr int kLineEraseStructure = 11;
inline constexpr int kLineCreateStructure = 12;

// A row of the structure-extended table: appended, then its fields assigned, a statement each.
struct StructureRowLines {
  int append;
  int name;
  int type;
  int width;
  int decimals;  // kNoStatement where the row's decimals are left blank
};
inline constexpr int kNoStatement = 0;
inline constexpr StructureRowLines kLinesLatitudeRow{13, 14, 15, 16, 17};
inline constexpr StructureRowLines kLinesLongitudeRow{18, 19, 20, 21, 22};
inline constexpr StructureRowLines kLinesWordRow{23, 24, 25, 26, kNoStatement};
inline constexpr StructureRowLines kLinesVarnameRow{27, 28, 29, 30, kNoStatement};

inline constexpr int kLineCreateGeocode = 31;

// The introduction and the prompt.
inline constexpr int kLineBlankFileName = 33;
inline constexpr int kLineClearForIntroduction = 34;
// The introduction's lines, a QOUT each on consecutive lines from here, then the QQOUT that ends them.
inline constexpr int kLineIntroduction = 37;
inline constexpr int kLineIntroductionEnd = 48;
inline constexpr int kLinePrompt = 50;
inline constexpr int kLineReadFileName = 51;
inline constexpr int kLineTrimFileName = 53;
inline constexpr int kLineClearAfterPrompt = 54;

// The answer imported, and each place given its matrix column name.
inline constexpr int kLineImport = 56;
inline constexpr int kLineTopAfterImport = 57;
inline constexpr int kLinePack = 60;
inline constexpr int kLineTopAfterPack = 61;
inline constexpr int kLineRelateWords = 62;
inline constexpr int kLineCopyColumnNames = 63;
inline constexpr int kLineMarkNotLocated = 64;
inline constexpr int kLineTopBeforeMap = 65;

// The KML phase (kml_phase.cpp): the document's head.
inline constexpr int kLineEraseCaptured = 66;
inline constexpr int kLineAlternateTo = 68;
inline constexpr int kLineAlternateOn = 69;
inline constexpr int kLineXmlDeclaration = 70;
inline constexpr int kLineKmlOpen = 71;
inline constexpr int kLineDocumentOpen = 72;
inline constexpr int kLineFolderOpen = 73;

// A point placemark per place.
inline constexpr int kLinePointLoopTest = 75;
inline constexpr int kLinePointPlacemarkOpen = 76;
inline constexpr int kLinePointOpen = 77;
inline constexpr int kLinePointCoordinates = 78;
inline constexpr int kLinePointClose = 79;
inline constexpr int kLinePointName = 80;
inline constexpr int kLineAssignMentionedWord = 82;
inline constexpr int kLineSelectMentionsToCount = 83;
inline constexpr int kLineCountMentions = 84;
inline constexpr int kLineAddOneToCount = 85;
inline constexpr int kLineSelectGeocodeAfterCount = 86;
inline constexpr int kLinePointStyleOpen = 88;
inline constexpr int kLineIconStyleOpen = 89;
inline constexpr int kLineIconScale = 90;
inline constexpr int kLineIconOpen = 91;
inline constexpr int kLineIconAddress = 92;
inline constexpr int kLineIconClose = 93;
inline constexpr int kLinePointStyleClose = 94;
inline constexpr int kLinePointPlacemarkClose = 95;
inline constexpr int kLinePointSkip = 96;

// The link walk: for each place i, the records after its own in the matrix.
inline constexpr int kLineWalkTop = 98;
inline constexpr int kLineWalkSelectMatrix = 100;
inline constexpr int kLineWalkRelation = 101;
inline constexpr int kLineWalkSelectGeocode = 102;
inline constexpr int kLinePlaceLoopTest = 103;
inline constexpr int kLineAssignColumnName = 104;
inline constexpr int kLineAssignPlaceWord = 105;
inline constexpr int kLineAssignLatitudeText = 106;
inline constexpr int kLineAssignLongitudeText = 107;
inline constexpr int kLineAssignPlaceRecord = 108;
inline constexpr int kLineSkipPastPlace = 109;
inline constexpr int kLineSelectMatrixForPlace = 110;
inline constexpr int kLineGoPastPlaceRow = 111;
inline constexpr int kLineLinkLoopTest = 112;
inline constexpr int kLineLinkTest = 113;
inline constexpr int kLineAssignWidth = 114;
// A link placemark: four groups of fixed lines, each on consecutive lines from its first (link_placemark.h),
// and the four lines it computes.
inline constexpr int kLineLinkHead = 115;
inline constexpr int kLineLinkNames = 119;
inline constexpr int kLineLinkStyle = 120;
inline constexpr int kLineLinkWidth = 124;
inline constexpr int kLineLinkLineString = 125;
inline constexpr int kLineLinkFrom = 130;
inline constexpr int kLineLinkTo = 131;
inline constexpr int kLineLinkTail = 132;
// The step to the next record pair.
inline constexpr int kLineStepSelectGeocode = 136;
inline constexpr int kLineStepSkipGeocode = 137;
inline constexpr int kLineStepSelectMatrix = 138;
inline constexpr int kLineStepSkipMatrix = 139;
inline constexpr int kLineSelectGeocodeAfterLinks = 141;
inline constexpr int kLineBackToPlace = 142;
inline constexpr int kLinePlaceSkip = 143;

// The document's tail.
inline constexpr int kLineFolderClose = 145;
inline constexpr int kLineDocumentClose = 146;
inline constexpr int kLineKmlClose = 147;
inline constexpr int kLineLastLineBreak = 148;
inline constexpr int kLineAlternateToNone = 149;
inline constexpr int kLineAlternateOff = 150;

// The finishing phase (finishing_phase.cpp): temp.txt copied into vorlaxen.txt, renamed over vorlaxen.kml.
inline constexpr int kLineOpenCaptured = 155;
inline constexpr int kLineEraseCopy = 156;
inline constexpr int kLineCreateCopy = 157;
inline constexpr int kLineHeadBuffer = 158;
inline constexpr int kLineReadHead = 159;
inline constexpr int kLineDropLineBreak = 160;
inline constexpr int kLineWriteHead = 161;
inline constexpr int kLineBodyBuffer = 163;
inline constexpr int kLineBodyEndOfFile = 164;
// The block loop, from its read to its write.
inline constexpr int kLineReadBlock = 166;
inline constexpr int kLineBlockEndOfFile = 167;
inline constexpr int kLineLastBlockTest = 168;
inline constexpr int kLineWriteLastBlock = 169;
inline constexpr int kLineWriteBlock = 173;
inline constexpr int kLineCloseCaptured = 177;
inline constexpr int kLineCloseCopy = 178;
inline constexpr int kLineCommitTables = 180;
inline constexpr int kLineRenameCopy = 181;

// The end (conversion_run.cpp).
inline constexpr int kLineCloseAll = 183;
inline constexpr int kLineRunEnd = 184;

}  // namespace tambrix::run
