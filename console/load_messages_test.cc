/*
 * Checks report_load line for line. Each case builds a LoadResult from a status and two warning
 * lists, captures standard output, and compares the printed text and the returned flag with the
 * expected ones. Captured output is not a terminal, so each line arrives as its plain bytes
 * followed by CR LF.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "load_messages.h"

namespace {

// The one-letter names keep the case table short: B is the unexpected-quote warning and U the
// unclosed field.
constexpr FieldWarning B = FieldWarning::unexpected_quote;
constexpr FieldWarning U = FieldWarning::unclosed_quote;

WarningList list_of(const std::vector<FieldWarning>& kinds) {
    WarningList list;
    for (FieldWarning w : kinds) list.add(w);
    return list;
}

TEST(ReportLoad, WarningsOfBothPassesThenWhyTheLoadStopped) {
    const std::string warning = "Warning: encountered unexpected double quote.\r\n";
    const std::string unclosed = "Warning: quoted field not closed at end of line.\r\n";
    struct Case {
        LoadStatus status;
        std::vector<FieldWarning> measure_warnings, fill_warnings;
        std::string printed;
        bool whole;
    };
    // The cannot_read case shows that the input name, blank included, is put into the line as
    // given. The too_large cases show that the two lists are printed one after the other,
    // measuring pass first, before the reason.
    const Case cases[] = {
        {LoadStatus::ok, {}, {}, "", true},
        {LoadStatus::ok, {B, B}, {B, B}, warning + warning + warning + warning, true},
        // Each pass in the order of the file.
        {LoadStatus::ok, {U, B, B, U}, {U, B, B, U},
         unclosed + warning + warning + unclosed + unclosed + warning + warning + unclosed, true},
        {LoadStatus::cannot_read, {}, {}, "Failed to read file: in put.csv\r\n", false},
        {LoadStatus::too_large, {B, B, B}, {}, warning + warning + warning + "File too large to load as a table\r\n", false},
        {LoadStatus::too_large, {B, B}, {B}, warning + warning + warning + "File too large to load as a table\r\n", false},
        {LoadStatus::too_large, {B, U}, {B}, warning + unclosed + warning + "File too large to load as a table\r\n", false},
        {LoadStatus::out_of_memory, {B}, {}, warning + "Not enough memory to continue\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printed);
        LoadResult loaded;
        loaded.status = c.status;
        loaded.measure_warnings = list_of(c.measure_warnings);
        loaded.fill_warnings = list_of(c.fill_warnings);
        testing::internal::CaptureStdout();
        const bool whole = report_load(loaded, "in put.csv");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        EXPECT_EQ(whole, c.whole);
    }
}

}  // namespace
