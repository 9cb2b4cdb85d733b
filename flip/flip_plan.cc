/*
 * Measures the text in one pass. next_line splits the text into lines, and walk_fields hands each
 * field to a Measure, which adds the field's written length to the sum for the output line given
 * by its index on the input line. Each sum keeps its low 32 bits in plan.low and records any
 * overflow in carries. line_length later joins the two and adds the separators. Rows and columns
 * are still counted after memory runs out, so the size checks and warnings stay complete.
 */
#include "flip_plan.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "field_walk.h"

namespace {

// Adds each field's written length to the sum of its output line.
struct Measure {
    FlipPlan& plan;
    uint64_t k = 0;  // fields so far on the line: the next one goes to output line k + 1

    void add(uint64_t length) {
        // A failed grow still advances k, so the column count stays right while no sum is kept.
        if (k >= plan.low_capacity && !grow()) {
            ++k;
            return;
        }
        const uint64_t sum = plan.low[k] + length;
        plan.low[k] = static_cast<uint32_t>(sum);
        // For example, a low of 0xFFFFFFF0 plus a length of 0x20 gives 0x1_00000010: low keeps
        // 0x10, and the carry {k, 1} holds the lost 2^32.
        if (sum >> 32) plan.carries.push_back({k, sum >> 32});
        ++k;
    }
    // Room for output line k + 1. Once that fails, the sums are given up
    // (the plan is out of memory) and the pass only counts and warns.
    bool grow() {
        if (plan.status != LoadStatus::ok) return false;
        const uint64_t capacity = std::max<uint64_t>(plan.low_capacity * 2, 64);
        sys::BigArray<uint32_t> bigger = sys::big_array<uint32_t>(capacity);
        if (!bigger) {
            plan.status = LoadStatus::out_of_memory;
            plan.low.reset();
            plan.low_capacity = 0;
            return false;
        }
        if (plan.low_capacity) std::memcpy(bigger.get(), plan.low.get(), plan.low_capacity * sizeof(uint32_t));
        plan.low = std::move(bigger);
        plan.low_capacity = capacity;
        return true;
    }

    bool simple(const char* begin, const char* end, bool quoted, bool special) {
        // A plainly quoted field is written without its two quotes, as Emit::simple strips them.
        // For example, "abc" spans 5 bytes but counts 3.
        add(static_cast<uint64_t>(end - begin) - 2 * static_cast<uint64_t>(quoted & !special));
        return true;
    }
    bool unquoted(const char* begin, const char* end, uint64_t quotes) {
        add(written_length(static_cast<uint64_t>(end - begin), quotes, false));
        return true;
    }
    bool quoted(const QuotedField& field) {
        add(written_length(field.text_length(), field.text_quotes(), field.comma));
        return true;
    }
    void warn(FieldWarning w) { plan.warnings.add(w); }
};

}  // namespace

FlipPlan plan_flip(std::string_view text) {
    FlipPlan plan;
    Measure measure{plan};
    const char* p = text.data();
    const char* const text_end = p + text.size();
    uint64_t rows = 0, columns = 0;
    while (p < text_end) {
        ++rows;
        const char* line_end;
        const char* next = next_line(p, text_end, line_end);
        measure.k = 0;
        walk_fields(p, line_end, text_end, measure);
        columns = std::max(columns, measure.k);
        p = next;
    }
    if (plan.warnings.out_of_memory) plan.status = LoadStatus::out_of_memory;
    constexpr uint64_t limit = std::numeric_limits<int32_t>::max() - 1;  // rows + 1 must still fit
    if (rows > limit || columns > limit) {
        plan.status = LoadStatus::too_large;
        return plan;
    }
    plan.rows = static_cast<int32_t>(rows);
    plan.columns = static_cast<int32_t>(columns);
    // Carries are pushed in file order, but line_length finds a line's entries with lower_bound,
    // which needs them sorted by line.
    std::sort(plan.carries.begin(), plan.carries.end(),
              [](const FlipPlan::Carry& a, const FlipPlan::Carry& b) { return a.line < b.line; });
    return plan;
}

uint64_t FlipPlan::line_length(int32_t i) const {
    const uint64_t line = static_cast<uint64_t>(i) - 1;
    uint64_t length = low[line];
    auto carry = std::lower_bound(carries.begin(), carries.end(), line,
                                  [](const Carry& c, uint64_t l) { return c.line < l; });
    // A line that passed several multiples of 2^32 has one carry for each, and all of them are
    // added.
    for (; carry != carries.end() && carry->line == line; ++carry) length += carry->count << 32;
    // With 3 rows, the separators are 2 commas plus CR LF, which is 4 bytes, or rows + 1.
    return length + static_cast<uint64_t>(rows) + 1;  // rows - 1 commas, CR LF
}
