/*
 * Runs for_each_in_order on items that finish out of order and checks that their results still
 * reach the consumer as 0, 1, 2 and so on. The work callbacks may run at the same time and so
 * report through atomics, while the consume and before callbacks fill plain vectors without a
 * lock. Each test repeats its run for several at_once values, and 1 gives the plain loop that
 * wider windows have to match. Two tests throw, from the work or from the before callback, and
 * bound how many items had started by then.
 */
#include "backup/in_order.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace ruvex::test {
namespace {

using namespace std::chrono_literals;

// The earlier items take longest, so later ones finish first when they run at once.
void slow_first(std::size_t i, std::size_t n)
{
    // With n = 20, item 0 sleeps 40 ms and item 19 sleeps 2 ms. i has to stay below n, because a
    // negative unsigned difference would wrap to a huge delay.
    std::this_thread::sleep_for(std::chrono::milliseconds(2 * (n - i)));
}

TEST(InOrder, ResultsTakenInOrderWhateverFinishesFirst)
{
    for (unsigned at_once : {1u, 2u, 8u}) {
        SCOPED_TRACE("at once " + std::to_string(at_once));
        const std::size_t n = 20;
        std::atomic<int> running{0}, most{0};
        std::vector<std::size_t> seen;
        for_each_in_order(
            n,
            [&](std::size_t i) {
                const int now = ++running;
                // Raises the recorded peak without a lock. A failed exchange reloads m, so the
                // loop ends once this count is stored or another thread has recorded one at least
                // as high; a plain store could lower the peak.
                for (int m = most; now > m && !most.compare_exchange_weak(m, now);) {
                }
                slow_first(i, n);
                --running;
                return i * 10;
            },
            [&](std::size_t i, std::size_t r) {
                EXPECT_EQ(r, i * 10);
                seen.push_back(i);
            },
            at_once);
        std::vector<std::size_t> expected(n);
        for (std::size_t i = 0; i < n; ++i)
            expected[i] = i;
        EXPECT_EQ(seen, expected);
        EXPECT_LE(most, static_cast<int>(at_once));
    }
}

TEST(InOrder, FirstFailureInOrderIsReported)
{
    // items 3 and 6 fail; 6 fails sooner, but 3 comes first, as in a loop
    for (unsigned at_once : {1u, 4u}) {
        SCOPED_TRACE("at once " + std::to_string(at_once));
        std::vector<std::size_t> consumed;
        std::atomic<std::size_t> started{0};
        try {
            for_each_in_order(
                20,
                [&](std::size_t i) {
                    ++started;
                    // With four at once, items 3 to 6 share the window, so 6 can throw while 3
                    // still sleeps. That allows at most 3 + 4 = 7 starts.
                    std::this_thread::sleep_for(i == 3 ? 20ms : 1ms);
                    if (i == 3 || i == 6)
                        throw std::runtime_error("item " + std::to_string(i));
                    return i;
                },
                [&](std::size_t i, std::size_t) { consumed.push_back(i); }, at_once);
            FAIL() << "no failure reported";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "item 3");
        }
        EXPECT_EQ(consumed, (std::vector<std::size_t>{0, 1, 2}));
        // nothing started past the window once the failure was met
        EXPECT_LE(started.load(), 3 + std::size_t{at_once});
    }
}

TEST(InOrder, BeforeIsToldOnTheCallingThreadInOrderAndCanStopTheWork)
{
    for (unsigned at_once : {1u, 4u}) {
        SCOPED_TRACE("at once " + std::to_string(at_once));
        const std::thread::id caller = std::this_thread::get_id();
        std::vector<std::size_t> told, consumed;
        std::atomic<std::size_t> started{0};
        const auto produce = [&](std::size_t i) {
            ++started;
            slow_first(i, 20);
            return i;
        };
        const auto consume = [&](std::size_t i, std::size_t) { consumed.push_back(i); };
        const auto before = [&](std::size_t i) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            // told before its result is taken
            EXPECT_EQ(consumed.size(), i);
            told.push_back(i);
            // Item 5 is noted as told before the throw but is not consumed, so told ends one entry
            // longer than consumed.
            if (i == 5)
                throw std::runtime_error("stop");
        };
        EXPECT_THROW(for_each_in_order(20, produce, consume, before, at_once), std::runtime_error);
        EXPECT_EQ(told, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));
        EXPECT_EQ(consumed, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
        // nothing is started once the stop was met
        EXPECT_LE(started.load(), 5 + std::size_t{at_once});
    }
}

} // namespace
} // namespace ruvex::test
