#include "ContactTestSupport.h"

#include "contacts/ContactFile.h"
#include "platform/Gbk.h"

#include <QFile>
#include <QTest>
#include <QWidget>

namespace tollvane::contacts::test {

void InTempFolder::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    m_previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
}

void InTempFolder::TearDown()
{
    QDir::setCurrent(m_previous);
}

ContactRecord makeRecord(const Contact &c)
{
    ContactRecord r;
    r.setText(ContactField::Name, c.name);
    r.setText(ContactField::FixedPhone, c.fixedPhone);
    r.setText(ContactField::OfficePhone, c.officePhone);
    r.setText(ContactField::Mobile1, c.mobile1);
    r.setText(ContactField::Mobile2, c.mobile2);
    r.setText(ContactField::Phs, c.phs);
    r.setText(ContactField::Remark, c.remark);
    r.setText(ContactField::Group, c.group);
    return r;
}

QByteArray fieldImage(const QByteArray &text, int capacity)
{
    QByteArray out(1, static_cast<char>(text.size()));
    out += text;
    out += QByteArray(capacity - text.size(), '\0');
    return out;
}

QByteArray recordImage(const Contact &c)
{
    QByteArray out;
    for (const QString *t : {&c.name, &c.fixedPhone, &c.officePhone, &c.mobile1, &c.mobile2, &c.phs})
        out += fieldImage(gbk::encode(*t), 20);
    out += fieldImage(gbk::encode(c.remark), 50);
    out += fieldImage(gbk::encode(c.group), 20);
    return out;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void writeContacts(const std::vector<Contact> &contacts, const QString &path)
{
    QByteArray bytes;
    for (const Contact &c : contacts)
        bytes += recordImage(c);
    writeFile(path, bytes);
}

std::vector<Contact> readContacts(const QString &path)
{
    std::vector<Contact> out;
    forEachContact(
        [&](const ContactRecord &r) {
            out.push_back({r.text(ContactField::Name), r.text(ContactField::FixedPhone),
                           r.text(ContactField::OfficePhone), r.text(ContactField::Mobile1),
                           r.text(ContactField::Mobile2), r.text(ContactField::Phs),
                           r.text(ContactField::Remark), r.text(ContactField::Group)});
            return true;
        },
        path);
    return out;
}

QStringList namesOf(const std::vector<Contact> &contacts)
{
    QStringList names;
    for (const Contact &c : contacts)
        names << c.name;
    return names;
}

void typeText(QWidget *widget, const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x80 && c.isPrint()) {
            QTest::keyClick(widget, c.toLatin1());
        } else {
            QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

void doubleClickAt(QWidget *viewport, const QPoint &at)
{
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
}

QString fixture(const QString &name)
{
    return QStringLiteral(TOLLVANE_TEST_DATA "/contacts/") + name;
}

} // namespace tollvane::contacts::test
