// SPDX-License-Identifier: MIT
// st_close, and the flush and close of every channel: before a shell command and at process end.
#include <initializer_list>
#include <mutex>

#include "channels/channel_table.hpp"
#include "fixedtext/channel.hpp"
#include "fixedtext/failure.hpp"

namespace fixedtext {

namespace detail {

bool close_stream(channel& c, int* error) {
    if (c.bytes == nullptr) return true;
    const bool closed = c.bytes->close(error) == 0;
    c.bytes = nullptr;
    return closed;
}

void close_connected(const statement& s, channel& c) {
    hold_channel(c);
    int error = 0;
    // The entry stays while the failure is reported, so that the report names the file.
    if (!close_stream(c, &error)) fail_refused_write(s, error, loss_of(c));
    remove_channel(c);
    release_channel();
}

namespace {

// With the table's lock held: the connected channels but the threads' own, the files before the
// standard ones, each group in ascending number. visit may remove the channel it is given.
template <typename Visit>
void visit_files_then_standard(Visit visit) {
    for (const bool standard : {false, true}) {
        channel* c = table().connected;
        while (c != nullptr) {
            channel* const next = c->next;
            if (c->standard == standard && !c->thread_own) visit(*c);
            c = next;
        }
    }
}

}  // namespace

bool close_every_channel(int& error, write_loss& lost, bool process_ends) {
    end_statement();
    const table_hold hold;
    // Under the same hold, so that no statement of another thread finds its channel gone and
    // fails: from here on such a statement waits for the end.
    if (process_ends) table().ended = true;
    bool closed = true;
    // Every channel is closed even after one fails, so that the others keep their records.
    visit_files_then_standard([&](channel& c) {
        c.lock.lock();
        int close_error = 0;
        if (!close_stream(c, &close_error) && closed) {
            closed = false;
            error = close_error;
            lost = detail::loss_of(c);
        }
        remove_channel(c);
        c.lock.unlock();
    });
    return closed;
}

}  // namespace detail

// A statement of this thread that never ended lets go of its channel first, so that no thread
// ever waits for the table's lock with a channel's lock held.
void st_close(const statement& s) {
    detail::end_statement();
    const detail::table_hold hold;
    if (detail::channel* c = detail::find_channel(s.unit)) detail::close_connected(s, *c);
}

void flush_all_channels() {
    bool flushed = true;
    int failure = 0;
    write_loss lost;
    detail::end_statement();
    {
        const detail::table_hold hold;
        detail::visit_files_then_standard([&](detail::channel& c) {
            const std::lock_guard<detail::channel_mutex> held(c.lock);
            if (c.bytes == nullptr) return;
            int error = 0;
            if (c.bytes->flush(&error) != 0 && flushed) {
                flushed = false;
                failure = error;
                lost = detail::loss_of(c);
            }
        });
    }
    // Reported without a locus: no statement of the program's own failed.
    if (!flushed) fail_refused_write(statement{}, failure, lost);
}

void close_all_channels() {
    int error = 0;
    write_loss lost;
    if (!detail::close_every_channel(error, lost)) fail_refused_write(statement{}, error, lost);
}

}  // namespace fixedtext
