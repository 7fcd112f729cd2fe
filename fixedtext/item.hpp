// One value of an output statement: an integer, a real or a text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fixedtext {

enum class item_kind : std::uint8_t { integer, real, text };

struct item {
    // Named, because an anonymous union may hold no type declared in it.
    struct text_bytes {
        const char* data;
        std::size_t length;
    };

    item_kind kind;
    union {
        std::int32_t integer;
        float real;
        text_bytes text;
    };

    constexpr item(std::int32_t value) : kind(item_kind::integer), integer(value) {}
    constexpr item(float value) : kind(item_kind::real), real(value) {}
    constexpr item(std::string_view value) : kind(item_kind::text), text{value.data(), value.size()} {}
    constexpr item(const char* value) : item(std::string_view(value)) {}

    constexpr std::string_view as_text() const { return {text.data, text.length}; }
};

}  // namespace fixedtext
