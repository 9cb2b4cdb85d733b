#include <gtest/gtest.h>

#include <string>

#include "load_messages.h"

namespace {

TEST(ReportLoad, WarningsOfBothPassesThenWhyTheLoadStopped) {
    const std::string warning = "Warning: encountered unexpected double quote.\r\n";
    struct Case {
        LoadStatus status;
        uint64_t measure_warnings, fill_warnings;
        std::string printed;
        bool whole;
    };
    const Case cases[] = {
        {LoadStatus::ok, 0, 0, "", true},
        {LoadStatus::ok, 2, 2, warning + warning + warning + warning, true},
        {LoadStatus::cannot_read, 0, 0, "Failed to read file: in put.csv\r\n", false},
        {LoadStatus::too_large, 3, 0, warning + warning + warning + "File too large to load as a table\r\n", false},
        {LoadStatus::too_large, 2, 1, warning + warning + warning + "File too large to load as a table\r\n", false},
        {LoadStatus::out_of_memory, 1, 0, warning + "Not enough memory to continue\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printed);
        LoadResult loaded;
        loaded.status = c.status;
        loaded.measure_warnings = c.measure_warnings;
        loaded.fill_warnings = c.fill_warnings;
        testing::internal::CaptureStdout();
        const bool whole = report_load(loaded, "in put.csv");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        EXPECT_EQ(whole, c.whole);
    }
}

}  // namespace
