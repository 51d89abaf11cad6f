#pragma once

// Work on many backups at once with the result of a plain loop: the results
// are taken in order, and the first failure in that order is the one reported.

#include <algorithm>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <thread>
#include <type_traits>
#include <utility>

namespace ruvex {

// How many backups are read at once: one per core, at most four. Each one in
// flight holds its records until its turn; more cores than four gain little,
// since the workbook is written on one.
inline unsigned parallel_backups()
{
    return std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
}

// Calls produce(i) for i from 0 to n-1, up to `at_once` of them on their own
// threads, and consume(i, result) on the calling thread in the order of i. At
// most `at_once` results wait, so memory stays that of a few backups. An
// exception from produce(i) is rethrown at i's turn: the later results are
// dropped and nothing more is started. `produce` must be safe to run on
// several threads at once. `before(i)` is called on the calling thread when
// i's turn comes, before its result is waited for; an exception from it ends
// the work the same way (the items in flight are waited for, not consumed).
template <class Produce, class Consume>
void for_each_in_order(std::size_t n, Produce produce, Consume consume, const std::function<void(std::size_t)>& before,
                       unsigned at_once = parallel_backups())
{
    using result = std::invoke_result_t<Produce&, std::size_t>;
    if (at_once <= 1) {
        for (std::size_t i = 0; i < n; ++i) {
            if (before)
                before(i);
            consume(i, produce(i));
        }
        return;
    }
    std::deque<std::future<result>> pending;
    std::size_t next = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (before)
            before(i);
        for (; next < n && pending.size() < at_once; ++next)
            pending.push_back(std::async(std::launch::async, [&produce, next] { return produce(next); }));
        result r = pending.front().get();
        pending.pop_front();
        consume(i, std::move(r));
    }
}

template <class Produce, class Consume>
void for_each_in_order(std::size_t n, Produce produce, Consume consume, unsigned at_once = parallel_backups())
{
    for_each_in_order(n, std::move(produce), std::move(consume), {}, at_once);
}

} // namespace ruvex
