// st_close, and the flush and close of every channel: before a shell command and at process end.
#include "fixedtext/channel.hpp"
#include "fixedtext/detail/channel_table.hpp"
#include "fixedtext/failure.hpp"

namespace fixedtext {

namespace detail {

bool close_stream(channel& c, int* error) {
    if (!c.bytes) return true;
    const bool closed = c.bytes->close(error) == 0;
    c.bytes.reset();
    return closed;
}

bool close_every_channel(int& error) {
    channel_table& t = table();
    bool closed = true;
    // Every channel is closed even after one fails, so that the others keep their records.
    while (!t.channels.empty()) {
        const auto first = t.channels.begin();
        int close_error = 0;
        if (!close_stream(*first->second, &close_error) && closed) {
            closed = false;
            error = close_error;
        }
        remove_channel(first->first);
    }
    return closed;
}

}  // namespace detail

void st_close(const statement& s) {
    detail::channel* c = detail::find_channel(s.unit);
    if (c == nullptr) return;
    int error = 0;
    // The entry stays while the failure is reported, so that the report names the file.
    if (!detail::close_stream(*c, &error)) fail_statement_errno(s, error);
    detail::remove_channel(s.unit);
}

void flush_all_channels() {
    bool flushed = true;
    int failure = 0;
    for (const auto& [number, c] : detail::table().channels) {
        if (!c->bytes) continue;
        int error = 0;
        if (c->bytes->flush(&error) != 0 && flushed) {
            flushed = false;
            failure = error;
        }
    }
    // Reported without a locus: no statement of the program's own failed.
    if (!flushed) fail_statement_errno(statement{}, failure);
}

void close_all_channels() {
    int error = 0;
    if (!detail::close_every_channel(error)) fail_statement_errno(statement{}, error);
}

}  // namespace fixedtext
