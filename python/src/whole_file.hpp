// SPDX-License-Identifier: MIT
// A regular file read whole into a bytes object in parts at once, each part by a thread of its own
// at its own offset: the copy from the system's cache, and the faults of the fresh storage it goes
// to, are shared out. Anything unusual (no regular file, a short read, a file that grew) gives
// None, and the caller reads it the plain way, which reports what went wrong.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <vector>

#include <pybind11/pybind11.h>

#include "on_threads.hpp"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fixedtext::python {

namespace py = pybind11;

// Reads [from, to) of fd into room; false when the file gave less.
inline bool read_part(int fd, char* room, std::size_t from, std::size_t to) {
#ifdef _WIN32
    (void)fd, (void)room, (void)from, (void)to;
    return false;
#else
    while (from < to) {
        const ssize_t got = ::pread(fd, room + from, to - from, static_cast<off_t>(from));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        from += static_cast<std::size_t>(got);
    }
    return true;
#endif
}

inline py::object read_whole_file(int fd, std::size_t threads) {
#ifdef _WIN32
    (void)fd, (void)threads;
    return py::none();
#else
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0) return py::none();
    const auto size = static_cast<std::size_t>(status.st_size);
    PyObject* made = PyBytes_FromStringAndSize(nullptr, static_cast<py::ssize_t>(size));
    if (made == nullptr) throw py::error_already_set();
    const auto text = py::reinterpret_steal<py::bytes>(made);
    char* room = PyBytes_AS_STRING(made);
    // A part for each MiB, at most threads.
    const auto parts = static_cast<unsigned>(std::max<std::size_t>(std::min(threads, size >> 20), 1));
    std::vector<char> whole(parts, 0);
    bool grew = false;
    {
        py::gil_scoped_release unlocked;
        on_threads(parts, [&](unsigned t) {
            whole[t] = read_part(fd, room, size / parts * t, t + 1 == parts ? size : size / parts * (t + 1)) ? 1 : 0;
        });
        char past = 0;
        grew = ::pread(fd, &past, 1, static_cast<off_t>(size)) != 0;
    }
    for (const char part : whole) {
        if (part == 0) return py::none();
    }
    return grew ? py::object(py::none()) : py::object(text);
#endif
}

}  // namespace fixedtext::python
