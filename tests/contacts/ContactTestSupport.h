#pragma once

#include "contacts/ContactLookups.h"
#include "contacts/ContactRecord.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

#include <utility>
#include <vector>

class QWidget;
class QPoint;

// Readable texts in failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace tollvane::contacts::test {

// Runs each test in a fresh empty folder made the current one, as the program runs
// in its home folder; the previous current folder comes back afterwards.
class InTempFolder : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

// The texts of one contact, in field order.
struct Contact {
    Contact(QString name_ = {}, QString fixedPhone_ = {}, QString officePhone_ = {}, QString mobile1_ = {},
            QString mobile2_ = {}, QString phs_ = {}, QString remark_ = {}, QString group_ = {})
        : name(std::move(name_)), fixedPhone(std::move(fixedPhone_)), officePhone(std::move(officePhone_)),
          mobile1(std::move(mobile1_)), mobile2(std::move(mobile2_)), phs(std::move(phs_)),
          remark(std::move(remark_)), group(std::move(group_))
    {
    }
    QString name, fixedPhone, officePhone, mobile1, mobile2, phs, remark, group;
};

ContactRecord makeRecord(const Contact &c);
// One field as the format lays it out, built by hand: length byte, text, zeros.
QByteArray fieldImage(const QByteArray &text, int capacity);
QByteArray recordImage(const Contact &c);

void writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);
void writeContacts(const std::vector<Contact> &contacts, const QString &path = kContactFileName);
// Every whole record of the file, decoded.
std::vector<Contact> readContacts(const QString &path = kContactFileName);
QStringList namesOf(const std::vector<Contact> &contacts);

// A TwoColumnList that remembers its rows.
class RecordingList : public TwoColumnList {
public:
    std::vector<std::pair<QString, QString>> rows;
    int clears = 0;
    void clear() override
    {
        rows.clear();
        ++clears;
    }
    void addRow(const QString &first, const QString &second) override { rows.emplace_back(first, second); }
};

QString fixture(const QString &name);

// Types `text` into `widget` key by key; characters beyond ASCII go as key events
// carrying their text, as an input method delivers them.
void typeText(QWidget *widget, const QString &text);
// A click first, as a real double-click begins with one.
void doubleClickAt(QWidget *viewport, const QPoint &at);

} // namespace tollvane::contacts::test
