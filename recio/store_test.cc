// Stores: zeroed, sized from counts of any size, released without touching
// the memory around them; a count too large to hold ends the run (113).
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <vector>

#include "recio.h"
#include "run_program.h"

namespace {

TEST(Store, LargeAndSmallStoresAreZeroedAndIndependent) {
    // Sizes around the switch to mapped memory, none a whole number of huge pages.
    const std::size_t sizes[] = {1, 1000, 1048575, 1048577, 3000001, 5000003};
    for (int order = 0; order < 2; ++order) {
        std::vector<std::unique_ptr<Store<double>>> stores;
        std::vector<std::vector<double>> neighbours;
        for (std::size_t n : sizes) {
            stores.push_back(std::make_unique<Store<double>>(n));
            neighbours.emplace_back(n / 2 + 1, 7.0);  // heap blocks between the stores
        }
        for (std::size_t k = 0; k < stores.size(); ++k) {
            Store<double>& s = *stores[k];
            ASSERT_EQ(s.size(), sizes[k]);
            for (std::size_t i = 0; i < s.size(); i += 4093) ASSERT_EQ(s[i], 0.0);
            ASSERT_EQ(s[s.size() - 1], 0.0);
            for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<double>(i);
        }
        // Released in either order, the other memory is left intact.
        for (std::size_t k = 0; k < stores.size(); ++k) stores[order == 0 ? k : stores.size() - 1 - k].reset();
        for (const auto& v : neighbours) {
            for (std::size_t i = 0; i < v.size(); i += 997) ASSERT_EQ(v[i], 7.0);
        }
    }
}

TEST(Store, ReadAndWrittenAsWholeArrays) {
    sorv_test::Scratch dir;
    dir.write("in.csv", "1.5 2.5 3.5\n");
    Store<double> x(3);
    Store<float> y(2);
    open_unit(23, (dir.dir / "in.csv").string());
    read_list(23, {std::span(x)});
    close_unit(23);
    y[0] = 0.5f;
    y[1] = -1.0f;
    open_unit(23, (dir.dir / "out.csv").string());
    write_list(23, {std::span(x), std::span(y)});
    close_unit(23);
    EXPECT_EQ(dir.read("out.csv"), "  1.5  2.5  3.5  0.5 -1.\r\n");

    // Fixed arrays too.
    int32_t counts[2] = {0, 0};
    dir.write("counts.csv", "4,5\n");
    open_unit(23, (dir.dir / "counts.csv").string());
    read_list(23, {std::span(counts)});
    close_unit(23);
    const double fixed[2] = {0.25, 8.0};
    open_unit(23, (dir.dir / "fixed.csv").string());
    write_list(23, {std::span(counts), std::span(fixed)});
    close_unit(23);
    EXPECT_EQ(dir.read("fixed.csv"), " 4 5  0.25  8.\r\n");
}

TEST(Store, CountsOfZeroOrLessGiveEmptyStores) {
    Store<double> a(store_count({0}));
    Store<double> b(store_count({-5, 3}));
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(b.size(), 0u);
    EXPECT_EQ(store_count({4, 3}), 12u);
}

TEST(Store, CountTooLargeEndsWithTheFatalReport) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(Store<double>(store_count({INT64_MAX, 3})), ::testing::KilledBySignal(SIGABRT),
                "^malloc failure: out of free space\napparent state: internal I/O\n"
                "lately writing direct unformatted internal IO\n$");
}

}  // namespace
