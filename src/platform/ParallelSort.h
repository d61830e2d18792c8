#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <thread>
#include <vector>

// std::sort for lists of hundreds of thousands of entries (logs and contact files of
// years): the first levels of partitioning are shared out among the processors, each
// part then sorted by std::sort. Not stable: callers that need ties in a fixed order
// make their comparison decide every tie.
namespace tollvane {

namespace detail {
template <typename T, typename Less> void sortOnProcessors(T *begin, T *end, int depth, const Less &less)
{
    if (depth == 0 || end - begin < 32768) {
        std::sort(begin, end, less);
        return;
    }
    // The median of a spread-out sample as the pivot.
    std::array<T, 31> sample;
    const std::ptrdiff_t step = (end - begin) / static_cast<std::ptrdiff_t>(sample.size());
    for (std::size_t i = 0; i < sample.size(); ++i)
        sample[i] = begin[static_cast<std::ptrdiff_t>(i) * step];
    std::nth_element(sample.begin(), sample.begin() + 15, sample.end(), less);
    const T pivot = sample[15];
    T *const middle = std::partition(begin, end, [&](const T &x) { return less(x, pivot); });
    // Entries equal to the pivot are in place already.
    T *const above = std::partition(middle, end, [&](const T &x) { return !less(pivot, x); });
    std::thread lower([=, &less] { sortOnProcessors(begin, middle, depth - 1, less); });
    sortOnProcessors(above, end, depth - 1, less);
    lower.join();
}
} // namespace detail

template <typename T, typename Less> void sortOnProcessors(T *begin, T *end, const Less &less)
{
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    int depth = 0;
    while ((1u << depth) < processors)
        ++depth;
    detail::sortOnProcessors(begin, end, depth, less);
}

// Runs work(0) ... work(parts - 1), each on a thread of its own but the first, which
// runs on the caller's; returns when all have ended.
template <typename Work> void runOnProcessors(std::size_t parts, const Work &work)
{
    std::vector<std::thread> others;
    others.reserve(parts);
    for (std::size_t k = 1; k < parts; ++k)
        others.emplace_back([&work, k] { work(k); });
    if (parts > 0)
        work(0);
    for (std::thread &t : others)
        t.join();
}

} // namespace tollvane
