// SPDX-License-Identifier: MIT
// Item conversions that must compile, and (one per ITEM_CASE) those that must not.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fixedtext/detail/format_parser.hpp"
#include "fixedtext/record.hpp"

namespace {

[[maybe_unused]] void calls(const fixedtext::statement& s, int n) {
    using fixedtext::format_record;
#if ITEM_CASE == 0
    const std::string owned = "x";
    char writable[] = "w";
    format_record(s, "(I5,L2)", {n, true});
    format_record(s, "(2F5.1)", {0.2, 1.0});
    format_record(s, "(2F5.1)", {0.2f, 1.0f});
    format_record(s, "(4I5)", {1LL, std::size_t{2}, 3UL, std::uint64_t{4}});
    format_record(s, "(4I5)", {static_cast<short>(1), static_cast<signed char>(2), 3U, std::int8_t{4}});
    format_record(s, "(4A)", {owned, std::string_view("v"), "literal", static_cast<char*>(writable)});
    format_record(s, "(2I1)", {0, 0});
    const std::u8string owned_utf8 = u8"é";
    char8_t writable_utf8[] = u8"w";
    format_record(s, "(4A)",
                  {owned_utf8, std::u8string_view(u8"v"), u8"literal", static_cast<char8_t*>(writable_utf8)});
#elif ITEM_CASE == 1
    format_record(s, "(A)", {'c'});
#elif ITEM_CASE == 2
    format_record(s, "(F5.1)", {1.0L});
#elif ITEM_CASE == 3
    const int* pointer = &n;
    format_record(s, "(I5)", {pointer});
#elif ITEM_CASE == 4
    format_record(s, "(I5)", {nullptr});
#elif ITEM_CASE == 5
    format_record(s, "(A)", {L'c'});
#elif ITEM_CASE == 6
    enum class colour { red };
    format_record(s, "(I5)", {colour::red});
#elif ITEM_CASE == 7
    format_record(s, "(A)", {u8'x'});
#endif
}

#if ITEM_CASE == 0
// The parser runs in constant evaluation, also where the standard string cannot (clang 14 with
// libstdc++ 12): its failure text is held in place.
static_assert(fixedtext::detail::parse_record_format_constexpr("(1P2E12.4,'a''b',3Hcd),T5,SP,RN,DC,:,2/)").ok);
static_assert(fixedtext::detail::parse_record_format_constexpr("(3Q12.6)").failure.message ==
              "Unexpected element 'Q' in format\n");
#endif

}  // namespace
