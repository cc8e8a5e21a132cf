// The main thread's side of the per-variant commands that write VCF
// (checkad, checkpl, evidence): header lines kept with the batch they come
// before, the column indexes, the region window and the lines it cannot use.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "io/region_window.h"
#include "run/settings.h"
#include "text/fields.h"
#include "text/numbers.h"

namespace engine {

class VariantLines {
public:
    enum class Kind { Meta, ColumnHeader, Skip, Stop, Variant };

    explicit VariantLines(const Settings& settings)
        : window_(settings.v_chr, settings.vstart, settings.vend) {}

    // Classifies one line. A "##" or "#C" line is kept for the next batch
    // (unless `keep` says no); a "#C" line also sets the column indexes and
    // columns(). A data line outside the window is Skip or Stop; one without
    // a readable POS is counted and skipped; a Variant gives its `pos`.
    template <class Keep>
    Kind read(std::string_view line, int& pos, Keep keep) {
        switch (classify_line(line)) {
            case LineKind::Empty:
                return Kind::Skip;
            case LineKind::Meta:
                if (keep(line, Kind::Meta)) header_lines_.emplace_back(line);
                return Kind::Meta;
            case LineKind::ColumnHeader:
                split_fields(line, '\t', columns_);
                format_index_ = find_column_index(columns_, "FORMAT", format_index_);
                filter_index_ = find_column_index(columns_, "FILTER", filter_index_);
                info_index_ = find_column_index(columns_, "INFO", info_index_);
                if (keep(line, Kind::ColumnHeader)) header_lines_.emplace_back(line);
                return Kind::ColumnHeader;
            case LineKind::Data:
                break;
        }
        // Only CHROM and POS are cut here; the workers cut the rest.
        split_leading_fields(line, '\t', 2, columns_);
        const WindowVerdict verdict = window_.judge(columns_, malformed_);
        if (verdict == WindowVerdict::Stop) return Kind::Stop;
        if (verdict != WindowVerdict::Use) return Kind::Skip;
        // POS places the variant, so a line without a readable one is not used.
        if (columns_.size() < 2 || !read_int(columns_[1], pos)) {
            malformed_.bad_position();
            return Kind::Skip;
        }
        return Kind::Variant;
    }
    Kind read(std::string_view line, int& pos) {
        return read(line, pos, [](std::string_view, Kind) { return true; });
    }

    // The header lines kept so far go with the batch being closed; the
    // batch written next takes the lines of the first batch closed.
    void close_batch() {
        closed_.push_back(std::move(header_lines_));
        header_lines_.clear();
    }
    std::vector<std::string> written_batch_header() {
        std::vector<std::string> lines = std::move(closed_.front());
        closed_.pop_front();
        return lines;
    }
    // The columns of the last "#C" line (valid until the next read).
    const std::vector<std::string_view>& columns() const { return columns_; }
    int format_index() const { return format_index_; }
    int info_index() const { return info_index_; }
    int filter_index() const { return filter_index_; }
    const RegionWindow& window() const { return window_; }
    MalformedLines& malformed() { return malformed_; }

private:
    RegionWindow window_;
    MalformedLines malformed_;
    std::vector<std::string> header_lines_;   // kept since the last batch was closed
    std::deque<std::vector<std::string>> closed_;  // of batches closed, not yet written
    std::vector<std::string_view> columns_;
    int format_index_ = 0;
    int info_index_ = 0;
    int filter_index_ = 0;
};

}  // namespace engine
