#pragma once
// The commissioning record as a page's content: the texts, in the window's language, in the order
// and grouping the page shows them. The painter draws it (into a PDF or an image), the CSV writer
// writes the same content as CSV, tests read it.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/CommissioningRecord.h"

namespace vx {

// How the window says a failure of the core ("无应答"); an empty one gives the core's own text.
using FailureWording = std::function<std::string(const Failure&)>;

struct ReportTable {
    // Captions over runs of columns (caption, columns it spans); none: no such row.
    std::vector<std::pair<std::string, int>> groups;
    // Column titles; a title breaks only where it holds "\n".
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
    // The one column of free text, whose cells may wrap between words; -1: none. Every other cell
    // stays on one line.
    int textColumn = -1;
};

struct ReportDocument {
    std::string product;
    std::string title;
    std::vector<std::pair<std::string, std::string>> facts;  // label, value
    std::string channelsHeading;
    ReportTable channels;
    std::vector<std::string> spans;  // under the channel table: the time spans of its readings
    std::string calibrationHeading;
    ReportTable calibration;
    std::string noCalibration;  // shown instead of an empty table
    std::vector<std::string> signatures;
    std::string madeByLabel;
    std::string footer;  // the program that made it
};

ReportDocument MakeReportDocument(const CommissioningRecord& record, const std::string& footer,
                                  const FailureWording& failureWords = {});

// The same content as CSV, lines ending in CR LF: the title, the facts as label and value, each
// table under its heading (its group captions, titles, rows), the spans, and the program. Figures
// are written as they are, texts quoted where CSV needs it (CsvText).
std::string ReportDocumentCsv(const ReportDocument& document);

}  // namespace vx
