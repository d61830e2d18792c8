#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

// A log window's snapshot of a call log: every line of the file, sorted ascending by
// text as QString compares it. Logs of years hold millions of lines, so the lines are
// kept as UTF-8 in a few large blocks (about the file's size; a QString per line would
// take three times that) and decoded only when a line is shown.
namespace tollvane::records {

class LogSnapshot {
public:
    // One line: its UTF-8 bytes inside one of the snapshot's blocks, and the key
    // the load sorted it by.
    struct Line {
        quint64 key;
        const char *data;
        qsizetype size;
        QByteArrayView utf8() const { return QByteArrayView(data, size); }
    };

    LogSnapshot() = default;
    LogSnapshot(LogSnapshot &&) noexcept = default;
    LogSnapshot &operator=(LogSnapshot &&) noexcept = default;
    LogSnapshot(const LogSnapshot &) = delete;
    LogSnapshot &operator=(const LogSnapshot &) = delete;

    // Reads `fileName` (a missing file gives no lines) as readLogLines splits it, and
    // sorts the lines. Large files are read, decoded and sorted on several processors.
    // Throws LogFileError.
    static LogSnapshot load(const QString &fileName);

    qsizetype size() const { return static_cast<qsizetype>(m_lines.size()); }
    bool empty() const { return m_lines.empty(); }
    QString text(qsizetype index) const;
    QStringList texts() const;

    // Removes the lines [first, first + count).
    void remove(qsizetype first, qsizetype count);
    // Removes every line whose entry in `drop` (one per line) is true.
    void removeMarked(const std::vector<bool> &drop);

    // Replaces the whole file with the lines in their order, each in GBK with CR LF.
    // Throws LogFileError.
    void save(const QString &fileName) const;

    // The order of the snapshot: QString's, that is by UTF-16 code units.
    static bool less(const Line &a, const Line &b);

private:
    std::vector<std::unique_ptr<char[]>> m_blocks; // the UTF-8 text the lines point into
    std::vector<Line> m_lines;                     // in sorted order
};

} // namespace tollvane::records
