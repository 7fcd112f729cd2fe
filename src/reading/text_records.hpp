// SPDX-License-Identifier: MIT
// The records of a text, from its start: records end with LF, a CR before the LF is dropped, and
// the last may lack its LF. Record numbers go on from statement to statement.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "reading/input_statement.hpp"

namespace fixedtext::detail {

class text_records final : public record_input {
public:
    explicit text_records(std::string_view text) : text_(text) {}

    bool next_record(std::string_view& record) override {
        if (next_ >= text_.size()) return false;
        given_ = next_;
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

    // The record last given comes again from the next call, as if it had not been given.
    void give_back() {
        next_ = given_;
        --record_number;
    }

    // Where the record after the last given begins.
    std::size_t consumed() const { return next_; }

    // The records not given yet.
    std::size_t records_left() const {
        if (next_ >= text_.size()) return 0;
        const std::string_view rest = text_.substr(next_);
        std::size_t count = 0;
        for (std::size_t at = rest.find('\n'); at != std::string_view::npos; at = rest.find('\n', at + 1)) ++count;
        return count + (rest.back() == '\n' ? 0 : 1);
    }

private:
    std::string_view text_;
    std::size_t next_ = 0;
    std::size_t given_ = 0;
};

}  // namespace fixedtext::detail
