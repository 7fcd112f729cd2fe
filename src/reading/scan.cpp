// SPDX-License-Identifier: MIT
// scan: an input statement over the records of a text, its parsed formats kept per thread.
#include "fixedtext/scan.hpp"

#include "fixedtext/failure_mode.hpp"

#include <cstring>

#include "notation/format_cache.hpp"
#include "reading/input_statement.hpp"

namespace fixedtext::detail {

namespace {

// The records of a text, from its start; next is where the record after the last given begins.
class text_records final : public record_input {
public:
    explicit text_records(std::string_view text) : text_(text) {}

    bool next_record(std::string_view& record) override {
        if (next_ >= text_.size()) return false;
        const char* start = text_.data() + next_;
        const std::size_t left = text_.size() - next_;
        const void* lf = std::memchr(start, '\n', left);
        std::size_t length = left;
        if (lf != nullptr) {
            length = static_cast<std::size_t>(static_cast<const char*>(lf) - start);
            next_ += length + 1;
            if (length > 0 && start[length - 1] == '\r') --length;
        } else {
            next_ = text_.size();
        }
        record = std::string_view(start, length);
        ++record_number;
        return true;
    }
    std::size_t consumed() const { return next_; }

private:
    std::string_view text_;
    std::size_t next_ = 0;
};

}  // namespace

std::size_t scan_text(std::string_view text, std::string_view record_format, const source_location& where,
                      std::span<const target> targets) {
    const interface_scope in_interface(current_failure_mode());
    thread_local format_cache formats;
    text_records records(text);
    read_statement(records, formats, record_format, where, targets, at_first_record::end_of_file);
    return records.consumed();
}

}  // namespace fixedtext::detail
