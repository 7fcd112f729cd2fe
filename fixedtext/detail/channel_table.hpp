// The channels behind channel.hpp: what one connection holds and the table that finds it by
// number. Shared by the channel sources (table and start-up, open, record frame, close).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "fixedtext/channel.hpp"
#include "fixedtext/detail/format_cache.hpp"
#include "fixedtext/detail/platform.hpp"
#include "fixedtext/detail/stream.hpp"
#include "fixedtext/statement.hpp"

namespace fixedtext::detail {

// What a connection allows.
enum class channel_action : std::uint8_t { read, write, read_write };
// no_end: the file may hold bytes beyond the position, which the first completed record cuts.
enum class end_of_file_state : std::uint8_t { no_end, at_end };

inline constexpr std::int64_t file_record_length = 2147483647;
inline constexpr std::int64_t standard_record_length = 1073741824;
inline constexpr std::size_t file_record_buffer_size = 512;

struct channel {
    std::int32_t number = 0;
    std::string name;                 // as the program gave it
    std::unique_ptr<stream> bytes;    // none while the connection is being made
    channel_action action = channel_action::read_write;
    end_of_file_state end_of_file = end_of_file_state::at_end;
    std::int64_t record_length = file_record_length;
    std::int64_t room = file_record_length;
    std::unique_ptr<char[]> record;
    std::size_t record_capacity = 0;
    std::size_t record_used = 0;
    format_cache formats;
    // The file channels and the console end records with the platform's terminator; the channels
    // of fixedtext::format and format_to separate them with LF.
    std::string_view terminator = line_terminator;
    bool standard = false;            // connected at start-up
    bool identity_known = false;
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
};

struct channel_table {
    std::map<std::int32_t, std::unique_ptr<channel>> channels;  // ascending by number
    channel* under_way = nullptr;  // the channel of the write statement in progress
};

// Made at start-up, before main, and never destroyed, so that no static destructor outlives it.
channel_table& table();
channel* find_channel(std::int32_t number);
// The channel of a statement under way, or of s.unit; a unit not connected fails the statement.
channel& statement_channel(const statement& s);
void remove_channel(std::int32_t number);

// A record buffer of capacity bytes, empty; false when storage cannot be had.
bool allocate_record_buffer(channel& c, std::size_t capacity);
void take_identity(channel& c, const platform::file_status& status);

// Closes the stream of c; false with *error when its buffer could not be written out.
bool close_stream(channel& c, int* error);
// Closes every channel, the standard ones included (their descriptors stay open), before any
// failure is reported; false with the error of the first buffer that could not be written out.
bool close_every_channel(int& error);

}  // namespace fixedtext::detail
