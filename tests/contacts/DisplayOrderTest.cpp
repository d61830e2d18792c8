#include "contacts/DisplayOrder.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

using namespace tollvane::contacts;

namespace {

// The order of a stable sort by displayTextLess, which the lists showed before they
// sorted by keys.
std::vector<std::uint32_t> byComparison(const std::vector<QString> &texts)
{
    std::vector<std::uint32_t> order(texts.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return displayTextLess(texts[a], texts[b]); });
    return order;
}

TEST(DisplayOrder, KeysGiveTheOrderOfTheComparison)
{
    // Pinyin order, ties in the order given, texts the collation nearly calls equal.
    const std::vector<QString> small = {QStringLiteral("张三"),     QStringLiteral("李四"),
                                        QStringLiteral("王五"),     QStringLiteral("李四"),
                                        QStringLiteral("abc"),      QStringLiteral("ABC"),
                                        QStringLiteral("ａｂｃ"),   QString(),
                                        QStringLiteral("小 灵 通"), QStringLiteral("办公电话"),
                                        QStringLiteral("李四 ")};
    EXPECT_EQ(displayOrder(small), byComparison(small));

    // Enough texts to be keyed and sorted on several processors, with many repeats.
    const QString surnames = QStringLiteral("张王李赵刘陈杨黄周吴");
    const QString given = QStringLiteral("明华国建平军红英伟");
    QRandomGenerator random(3);
    std::vector<QString> many;
    for (int i = 0; i < 40000; ++i) {
        QString name =
            QString(surnames.at(random.bounded(surnames.size()))) + given.at(random.bounded(given.size()));
        if (random.bounded(2))
            name += given.at(random.bounded(given.size()));
        many.push_back(name);
    }
    EXPECT_EQ(displayOrder(many), byComparison(many));
}

} // namespace
