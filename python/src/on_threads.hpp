// SPDX-License-Identifier: MIT
// Work split into parts, each on a thread of its own: part 0 on the calling thread.
#pragma once

#include <thread>
#include <vector>

namespace fixedtext::python {

// Runs work(0) .. work(count - 1) at once and returns when every part has; the threads are
// joined also when a part throws.
template <typename Work>
void on_threads(unsigned count, const Work& work) {
    std::vector<std::jthread> workers;
    workers.reserve(count > 0 ? count - 1 : 0);
    for (unsigned t = 1; t < count; ++t) workers.emplace_back([&work, t] { work(t); });
    if (count > 0) work(0);
}

}  // namespace fixedtext::python
