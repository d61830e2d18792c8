#include "platform/ProfileFile.h"

#include "platform/AtomicFile.h"
#include "platform/Gbk.h"

#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tollvane {

ProfileError::ProfileError(Kind kind, const QString &message)
    : std::runtime_error(message.toStdString()), m_kind(kind), m_message(message)
{
}

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArray trimmed(const QByteArray &b)
{
    qsizetype from = 0, to = b.size();
    while (from < to && isBlank(b[from]))
        ++from;
    while (to > from && isBlank(b[to - 1]))
        --to;
    return b.mid(from, to - from);
}

struct Line {
    enum class Type { Other, Section, Key };
    QByteArray text; // without its line end
    QByteArray eol;  // "\r\n", "\n" or empty (last line)
    Type type = Type::Other;
    QString name;     // section or key name, decoded and trimmed
    QByteArray value; // key value bytes, trimmed
};

Line parseLine(QByteArray text, QByteArray eol)
{
    Line line;
    line.text = std::move(text);
    line.eol = std::move(eol);
    const QByteArray t = trimmed(line.text);
    if (t.startsWith('[')) {
        const qsizetype close = t.indexOf(']');
        if (close > 0) {
            line.type = Line::Type::Section;
            line.name = gbk::decode(trimmed(t.mid(1, close - 1)));
        }
        return line;
    }
    if (t.startsWith(';'))
        return line;
    const qsizetype eq = t.indexOf('=');
    if (eq <= 0)
        return line;
    const QByteArray key = trimmed(t.left(eq));
    if (key.isEmpty())
        return line;
    line.type = Line::Type::Key;
    line.name = gbk::decode(key);
    line.value = trimmed(t.mid(eq + 1));
    return line;
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

class Document {
public:
    // Missing file: empty document. Unreadable existing file: empty, or raises when `strict`.
    static Document load(const QString &path, bool strict)
    {
        Document doc;
        QFile file(path);
        if (!file.exists())
            return doc;
        if (!file.open(QIODevice::ReadOnly)) {
            if (strict)
                throw ProfileError(ProfileError::Kind::Read,
                                   QStringLiteral("%1: cannot read: %2").arg(path, file.errorString()));
            return doc;
        }
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError && strict)
            throw ProfileError(ProfileError::Kind::Read,
                               QStringLiteral("%1: cannot read: %2").arg(path, file.errorString()));
        qsizetype at = 0;
        bool eolChosen = false;
        while (at < bytes.size()) {
            const qsizetype nl = bytes.indexOf('\n', at);
            if (nl < 0) {
                doc.lines.push_back(parseLine(bytes.mid(at), QByteArray()));
                break;
            }
            const bool crlf = nl > at && bytes[nl - 1] == '\r';
            const qsizetype end = crlf ? nl - 1 : nl;
            doc.lines.push_back(parseLine(bytes.mid(at, end - at), crlf ? "\r\n" : "\n"));
            if (!eolChosen) {
                doc.eol = crlf ? "\r\n" : "\n";
                eolChosen = true;
            }
            at = nl + 1;
        }
        return doc;
    }

    // Index of the first section line with that name.
    std::optional<std::size_t> findSection(const QString &section) const
    {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].type == Line::Type::Section && sameName(lines[i].name, section))
                return i;
        return std::nullopt;
    }

    // One past the last line belonging to the section starting at `header`.
    std::size_t sectionEnd(std::size_t header) const
    {
        std::size_t i = header + 1;
        while (i < lines.size() && lines[i].type != Line::Type::Section)
            ++i;
        return i;
    }

    const Line *findKey(const QString &section, const QString &key) const
    {
        const auto header = findSection(section);
        if (!header)
            return nullptr;
        for (std::size_t i = *header + 1, end = sectionEnd(*header); i < end; ++i)
            if (lines[i].type == Line::Type::Key && sameName(lines[i].name, key))
                return &lines[i];
        return nullptr;
    }

    QByteArray serialize() const
    {
        QByteArray out;
        for (const Line &l : lines)
            out += l.text + l.eol;
        return out;
    }

    // A line about to get a successor must end.
    void endLastLine()
    {
        if (!lines.empty() && lines.back().eol.isEmpty())
            lines.back().eol = eol;
    }

    void save(const QString &path, Durability durability) const
    {
        try {
            writeFileAtomically(path, serialize(), 0644, durability);
        } catch (const FileWriteError &e) {
            throw ProfileError(ProfileError::Kind::Write, e.message());
        }
    }

    std::vector<Line> lines;
    QByteArray eol = "\r\n";
};

void checkName(const QString &name, const char *what, bool isSection)
{
    const QString t = name.trimmed();
    bool bad = t.isEmpty() || name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char('\r')) ||
               name.contains(QChar(0));
    if (isSection)
        bad = bad || name.contains(QLatin1Char(']'));
    else
        bad = bad || name.contains(QLatin1Char('=')) || t.startsWith(QLatin1Char('[')) ||
              t.startsWith(QLatin1Char(';'));
    if (bad)
        throw ProfileError(ProfileError::Kind::Usage,
                           QStringLiteral("cannot store the %1 name \"%2\"").arg(QLatin1String(what), name));
}

QString unquoted(const QByteArray &value)
{
    QByteArray v = value;
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return gbk::decode(v);
}

} // namespace

ProfileFile::ProfileFile(QString path, Durability durability) : m_path(std::move(path)), m_durability(durability) {}

QString ProfileFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const Document doc = Document::load(m_path, false);
    const Line *line = doc.findKey(section, key);
    return line ? unquoted(line->value) : defaultValue;
}

int ProfileFile::readInt(const QString &section, const QString &key, int defaultValue) const
{
    const Document doc = Document::load(m_path, false);
    const Line *line = doc.findKey(section, key);
    if (!line)
        return defaultValue;
    const QByteArray v = line->value;
    qsizetype i = 0;
    bool negative = false;
    if (i < v.size() && (v[i] == '-' || v[i] == '+'))
        negative = v[i++] == '-';
    // Digits past the 32-bit range wrap, as the platform's reader does; never undefined.
    std::uint32_t u = 0;
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i)
        u = u * 10u + static_cast<std::uint32_t>(v[i] - '0');
    if (negative)
        u = 0u - u;
    return static_cast<int>(u);
}

void ProfileFile::writeString(const QString &section, const QString &key, const QString &value)
{
    checkName(section, "section", true);
    checkName(key, "key", false);
    Document doc = Document::load(m_path, true);
    QString oneLine = value;
    oneLine.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QByteArray valueBytes = gbk::encode(oneLine);

    const auto header = doc.findSection(section);
    if (!header) {
        doc.endLastLine();
        doc.lines.push_back(parseLine("[" + gbk::encode(section.trimmed()) + "]", doc.eol));
        doc.lines.push_back(parseLine(gbk::encode(key.trimmed()) + "=" + valueBytes, doc.eol));
        doc.save(m_path, m_durability);
        return;
    }
    const std::size_t end = doc.sectionEnd(*header);
    std::size_t lastKey = *header;
    for (std::size_t i = *header + 1; i < end; ++i) {
        Line &l = doc.lines[i];
        if (l.type != Line::Type::Key)
            continue;
        lastKey = i;
        if (sameName(l.name, key)) {
            // Keep the stored spelling and the line end; replace the value.
            const QByteArray t = l.text;
            const qsizetype eq = t.indexOf('=');
            l = parseLine(t.left(eq + 1) + valueBytes, l.eol);
            doc.save(m_path, m_durability);
            return;
        }
    }
    // After the section's last key, so blank lines and comments that close it stay after.
    const std::size_t at = lastKey + 1;
    if (at == doc.lines.size())
        doc.endLastLine();
    Line added = parseLine(gbk::encode(key.trimmed()) + "=" + valueBytes, doc.eol);
    doc.lines.insert(doc.lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(added));
    doc.save(m_path, m_durability);
}

void ProfileFile::removeKey(const QString &section, const QString &key)
{
    Document doc = Document::load(m_path, true);
    const auto header = doc.findSection(section);
    if (!header)
        return;
    bool changed = false;
    for (std::size_t i = doc.sectionEnd(*header); i-- > *header + 1;) {
        if (doc.lines[i].type == Line::Type::Key && sameName(doc.lines[i].name, key)) {
            doc.lines.erase(doc.lines.begin() + static_cast<std::ptrdiff_t>(i));
            changed = true;
        }
    }
    if (changed)
        doc.save(m_path, m_durability);
}

void ProfileFile::eraseSection(const QString &section)
{
    Document doc = Document::load(m_path, true);
    bool changed = false;
    for (auto header = doc.findSection(section); header; header = doc.findSection(section)) {
        const std::size_t end = doc.sectionEnd(*header);
        doc.lines.erase(doc.lines.begin() + static_cast<std::ptrdiff_t>(*header),
                        doc.lines.begin() + static_cast<std::ptrdiff_t>(end));
        changed = true;
    }
    if (changed)
        doc.save(m_path, m_durability);
}

QStringList ProfileFile::keys(const QString &section) const
{
    const Document doc = Document::load(m_path, false);
    QStringList names;
    const auto header = doc.findSection(section);
    if (!header)
        return names;
    for (std::size_t i = *header + 1, end = doc.sectionEnd(*header); i < end; ++i) {
        const Line &l = doc.lines[i];
        if (l.type == Line::Type::Key && !names.contains(l.name, Qt::CaseInsensitive))
            names << l.name;
    }
    return names;
}

bool ProfileFile::hasSection(const QString &section) const
{
    return Document::load(m_path, false).findSection(section).has_value();
}

QStringList ProfileFile::sections() const
{
    const Document doc = Document::load(m_path, false);
    QStringList names;
    for (const Line &l : doc.lines)
        if (l.type == Line::Type::Section && !names.contains(l.name, Qt::CaseInsensitive))
            names << l.name;
    return names;
}

} // namespace tollvane
