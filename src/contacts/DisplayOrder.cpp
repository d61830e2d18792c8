#include "contacts/DisplayOrder.h"

#include "platform/ParallelSort.h"

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <QStringView>

#include <algorithm>
#include <numeric>
#include <optional>

namespace tollvane::contacts {

int compareDisplayText(const QString &a, const QString &b)
{
    // Made once: building a collator is far dearer than a comparison. Only the GUI
    // thread sorts lists.
    static const QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    const int byCollation = collator.compare(a, b);
    if (byCollation != 0)
        return byCollation;
    // Texts the collation calls equal but which differ still get a fixed order.
    return QString::compare(a, b);
}

} // namespace tollvane::contacts

namespace tollvane::contacts {

std::vector<std::uint32_t> displayOrder(const std::vector<QString> &texts)
{
    return displayOrder(std::vector<QStringView>(texts.begin(), texts.end()));
}

std::vector<std::uint32_t> displayOrder(const std::vector<QStringView> &texts)
{
    const std::size_t n = texts.size();
    // Names repeat (a contact file holds few distinct names for its size): each
    // distinct text is keyed and sorted once, and the rows follow by its rank.
    std::vector<std::uint32_t> distinctOf(n);
    std::vector<QStringView> distinct;
    {
        QHash<QStringView, std::uint32_t> seen;
        seen.reserve(static_cast<qsizetype>(std::min<std::size_t>(n, 1u << 20)));
        for (std::size_t i = 0; i < n; ++i) {
            auto at = seen.constFind(texts[i]);
            if (at == seen.cend()) {
                at = seen.insert(texts[i], static_cast<std::uint32_t>(distinct.size()));
                distinct.push_back(texts[i]);
            }
            distinctOf[i] = *at;
        }
    }
    const std::size_t m = distinct.size();

    // A collation key per distinct text, each part of the list keyed on a processor
    // with a collator of its own (a collator is not to be shared between threads).
    std::vector<std::optional<QCollatorSortKey>> keys(m);
    constexpr std::size_t kTextsPerPart = 8192;
    const std::size_t parts = std::min<std::size_t>((m + kTextsPerPart - 1) / kTextsPerPart,
                                                    std::max(1u, std::thread::hardware_concurrency()));
    runOnProcessors(parts, [&](std::size_t k) {
        const QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
        for (std::size_t i = m * k / parts; i < m * (k + 1) / parts; ++i)
            keys[i].emplace(collator.sortKey(distinct[i].toString()));
    });
    std::vector<std::uint32_t> sortedDistinct(m);
    std::iota(sortedDistinct.begin(), sortedDistinct.end(), 0u);
    // Distinct texts never tie: equal keys fall back to the code units.
    sortOnProcessors(sortedDistinct.data(), sortedDistinct.data() + m, [&](std::uint32_t a, std::uint32_t b) {
        if (const int c = keys[a]->compare(*keys[b]))
            return c < 0;
        return distinct[a].compare(distinct[b]) < 0;
    });
    keys = {};
    std::vector<std::uint32_t> rank(m);
    for (std::size_t r = 0; r < m; ++r)
        rank[sortedDistinct[r]] = static_cast<std::uint32_t>(r);

    // Rows by the rank of their text, ties in the order given: a counting sort.
    std::vector<std::uint32_t> start(m + 1, 0);
    for (std::size_t i = 0; i < n; ++i)
        ++start[rank[distinctOf[i]] + 1];
    std::partial_sum(start.begin(), start.end(), start.begin());
    std::vector<std::uint32_t> order(n);
    for (std::size_t i = 0; i < n; ++i)
        order[start[rank[distinctOf[i]]]++] = static_cast<std::uint32_t>(i);
    return order;
}

} // namespace tollvane::contacts
