#pragma once
// The commissioning record as a page's content: the texts, in the order and grouping the page
// shows them. The painter draws it (into a PDF or an image); tests read it.

#include <string>
#include <utility>
#include <vector>

#include "monitor/CommissioningReport.h"

namespace vx {

struct ReportTable {
    std::vector<std::string> columns;
    std::vector<double> widths;  // parts of the table's width, one a column
    std::vector<std::vector<std::string>> rows;
};

struct ReportDocument {
    std::string product;
    std::string title;
    std::vector<std::pair<std::string, std::string>> facts;  // label, value
    std::string channelsHeading;
    ReportTable channels;
    std::string calibrationHeading;
    ReportTable calibration;
    std::string noCalibration;  // shown instead of an empty table
    std::vector<std::string> signatures;
    std::string footer;
};

ReportDocument MakeReportDocument(const CommissioningReport& report, const std::string& footer);

}  // namespace vx
