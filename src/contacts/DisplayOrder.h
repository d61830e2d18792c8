#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

// The order in which the contact lists sort their rows by text. The program's
// texts are Chinese, and its users expect the order of the Chinese (China) locale,
// where Chinese characters sort by pinyin (办公电话, 固定电话, 手机(联通), 手机(移动),
// 小 灵 通), whatever the locale of the machine; ties keep their order of addition.
namespace tollvane::contacts {

// Negative, zero or positive as `a` sorts before, with or after `b`.
int compareDisplayText(const QString &a, const QString &b);
inline bool displayTextLess(const QString &a, const QString &b)
{
    return compareDisplayText(a, b) < 0;
}

// The positions of `texts` in display order (ties in the order given): the same order
// a stable sort by displayTextLess gives, reached through collation keys made once
// per text, on several processors for long lists.
std::vector<std::uint32_t> displayOrder(const std::vector<QStringView> &texts);
std::vector<std::uint32_t> displayOrder(const std::vector<QString> &texts);

} // namespace tollvane::contacts
