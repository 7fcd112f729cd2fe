// The channel table and the standard channels; the record frame follows.
#include "fixedtext/channel.hpp"

#include <atomic>

#include "fixedtext/channel_table.hpp"

namespace fixedtext {

namespace {
std::atomic<bool> process_end_under_way{false};
}  // namespace

namespace detail {
bool connected_channel_name(std::int32_t, std::string_view&) { return false; }
bool process_ending() { return process_end_under_way.load(); }
}  // namespace detail

}  // namespace fixedtext
