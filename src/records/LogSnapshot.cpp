#include "records/LogSnapshot.h"

#include "records/CallLog.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <thread>

namespace tollvane::records {
namespace {

// Below this a file is read, decoded and sorted by one thread: starting more costs
// more than they save.
constexpr qint64 kBytesPerThread = 1 << 20;
constexpr qint64 kReadPiece = 1 << 20;

[[noreturn]] void raise(const QFile &file)
{
    throw LogFileError(QStringLiteral("%1: %2").arg(file.fileName(), file.errorString()).toStdString());
}

bool isAscii(const char *data, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i)
        if (static_cast<unsigned char>(data[i]) >= 0x80)
            return false;
    return true;
}

// Where the first line starting at or after `from` begins: just after a LF, or after
// a CR that no LF follows (a CR LF is one line end). The file's size when no line
// starts there.
qint64 lineStartFrom(QFile &file, qint64 from, qint64 fileSize)
{
    if (from <= 0)
        return 0;
    if (!file.seek(from - 1))
        raise(file);
    char window[4096];
    qint64 at = from - 1; // file position of window[0]
    char previous = 0;
    bool havePrevious = false;
    while (at < fileSize) {
        const qint64 got = file.read(window, sizeof window);
        if (got < 0)
            raise(file);
        if (got == 0)
            break;
        for (qint64 i = 0; i < got; ++i) {
            const char c = window[i];
            if (havePrevious && (previous == '\n' || (previous == '\r' && c != '\n')))
                return at + i;
            previous = c;
            havePrevious = true;
        }
        at += got;
    }
    return fileSize;
}

// The lines of one stretch of the file, converted to UTF-8 into a block of their own.
struct Stretch {
    std::unique_ptr<char[]> block;
    std::vector<LogSnapshot::Line> lines;
    bool supplementary = false; // some line holds a character beyond U+FFFF
    std::exception_ptr error;
};

class StretchReader {
public:
    StretchReader(Stretch &out, qint64 size) : m_out(out)
    {
        // Every GB18030 byte becomes at most three UTF-8 bytes. The block is only
        // reserved that large: pages never written are never given memory.
        m_out.block.reset(new char[static_cast<std::size_t>(size * 3 + 16)]);
        m_write = m_out.block.get();
    }

    void feed(const char *data, qsizetype size)
    {
        qsizetype i = 0;
        if (m_skipLineFeed) {
            m_skipLineFeed = false;
            if (size > 0 && data[0] == '\n')
                i = 1;
        }
        qsizetype start = i;
        for (; i < size; ++i) {
            const char c = data[i];
            if (c != '\r' && c != '\n')
                continue;
            emitLine(data + start, i - start);
            if (c == '\r') {
                if (i + 1 == size)
                    m_skipLineFeed = true; // its LF, if any, opens the next read
                else if (data[i + 1] == '\n')
                    ++i;
            }
            start = i + 1;
        }
        if (start < size)
            m_partial.append(data + start, size - start);
    }

    // The stretch ended: a last line without a line end is a line too.
    void finish()
    {
        if (!m_partial.isEmpty())
            emitLine(nullptr, 0);
    }

private:
    void emitLine(const char *data, qsizetype size)
    {
        if (!m_partial.isEmpty()) {
            m_partial.append(data, size);
            const QByteArray whole = std::exchange(m_partial, QByteArray());
            append(whole.constData(), whole.size());
            return;
        }
        append(data, size);
    }

    void append(const char *data, qsizetype size)
    {
        char *const begin = m_write;
        if (isAscii(data, size)) {
            if (size > 0)
                std::memcpy(m_write, data, static_cast<std::size_t>(size));
            m_write += size;
        } else {
            // One converter for the whole stretch, reset per line, so every line is read
            // as if on its own, as the writers wrote it.
            m_decoder.resetState();
            const QByteArray utf8 = QString(m_decoder.decode(QByteArrayView(data, size))).toUtf8();
            std::memcpy(m_write, utf8.constData(), static_cast<std::size_t>(utf8.size()));
            m_write += utf8.size();
            for (const char b : utf8)
                if (static_cast<unsigned char>(b) >= 0xF0)
                    m_out.supplementary = true;
        }
        m_out.lines.push_back({begin, m_write - begin});
    }

    Stretch &m_out;
    char *m_write;
    QByteArray m_partial;        // the start of a line cut by the end of a read
    bool m_skipLineFeed = false; // the last read ended in CR: a LF next is its partner
    QStringDecoder m_decoder{"GB18030"};
};

// Reads [begin, end) of `fileName`, which starts and ends at line boundaries.
void readStretch(const QString &fileName, qint64 begin, qint64 end, Stretch &out)
{
    try {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || !file.seek(begin))
            raise(file);
        StretchReader reader(out, end - begin);
        std::vector<char> piece(
            static_cast<std::size_t>(std::min(kReadPiece, std::max<qint64>(end - begin, 1))));
        for (qint64 at = begin; at < end;) {
            const qint64 want = std::min<qint64>(static_cast<qint64>(piece.size()), end - at);
            const qint64 got = file.read(piece.data(), want);
            if (got < 0)
                raise(file);
            if (got == 0)
                break; // the file shrank meanwhile: keep what was there
            reader.feed(piece.data(), got);
            at += got;
        }
        reader.finish();
    } catch (...) {
        out.error = std::current_exception();
    }
}

template <bool Supplementary> bool lineLess(const LogSnapshot::Line &a, const LogSnapshot::Line &b)
{
    const qsizetype n = std::min(a.size, b.size);
    if constexpr (!Supplementary) {
        // Without characters beyond U+FFFF, UTF-8 byte order is UTF-16 order.
        const int c = n > 0 ? std::memcmp(a.data, b.data, static_cast<std::size_t>(n)) : 0;
        return c != 0 ? c < 0 : a.size < b.size;
    } else {
        for (qsizetype i = 0; i < n; ++i) {
            const auto x = static_cast<unsigned char>(a.data[i]);
            const auto y = static_cast<unsigned char>(b.data[i]);
            if (x == y)
                continue;
            // UTF-16 puts surrogate pairs (U+10000 and up, UTF-8 lead F0-F4) before
            // U+E000-U+FFFF (lead EE, EF); elsewhere the two orders agree.
            if (x >= 0xEE && y >= 0xEE && (x >= 0xF0) != (y >= 0xF0))
                return x >= 0xF0;
            return x < y;
        }
        return a.size < b.size;
    }
}

template <typename Less>
void sortRuns(std::vector<LogSnapshot::Line> &lines, std::vector<qsizetype> runs, Less less)
{
    // `runs` are the starts of sorted runs plus the end; merge them pairwise, each
    // round's merges side by side.
    std::vector<LogSnapshot::Line> other(lines.size());
    auto *from = &lines;
    auto *to = &other;
    while (runs.size() > 2) {
        std::vector<qsizetype> next;
        std::vector<std::thread> merges;
        for (std::size_t r = 0; r + 1 < runs.size(); r += 2) {
            const qsizetype a = runs[r];
            const qsizetype b = runs[r + 1];
            const qsizetype c = r + 2 < runs.size() ? runs[r + 2] : b;
            next.push_back(a);
            merges.emplace_back([=] {
                std::merge(from->begin() + a, from->begin() + b, from->begin() + b, from->begin() + c,
                           to->begin() + a, less);
            });
        }
        next.push_back(runs.back());
        for (std::thread &t : merges)
            t.join();
        runs = std::move(next);
        std::swap(from, to);
    }
    if (from != &lines)
        lines.swap(other);
}

} // namespace

bool LogSnapshot::less(const Line &a, const Line &b)
{
    return lineLess<true>(a, b);
}

LogSnapshot LogSnapshot::load(const QString &fileName)
{
    LogSnapshot snapshot;
    QFile file(fileName);
    if (!file.exists())
        return snapshot;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        raise(file);
    const qint64 fileSize = file.size();
    if (fileSize == 0)
        return snapshot;

    const qint64 processors = std::max(1u, std::thread::hardware_concurrency());
    const qint64 parts = std::clamp<qint64>(fileSize / kBytesPerThread, 1, processors);
    std::vector<qint64> bounds{0};
    for (qint64 k = 1; k < parts; ++k) {
        const qint64 start = lineStartFrom(file, fileSize * k / parts, fileSize);
        if (start > bounds.back() && start < fileSize)
            bounds.push_back(start);
    }
    bounds.push_back(fileSize);
    file.close();

    std::vector<Stretch> stretches(bounds.size() - 1);
    {
        std::vector<std::thread> readers;
        for (std::size_t k = 1; k < stretches.size(); ++k)
            readers.emplace_back(readStretch, fileName, bounds[k], bounds[k + 1], std::ref(stretches[k]));
        readStretch(fileName, bounds[0], bounds[1], stretches[0]);
        for (std::thread &t : readers)
            t.join();
    }
    bool supplementary = false;
    qsizetype total = 0;
    for (const Stretch &s : stretches) {
        if (s.error)
            std::rethrow_exception(s.error);
        supplementary = supplementary || s.supplementary;
        total += static_cast<qsizetype>(s.lines.size());
    }

    // Each stretch sorted on its own processor, then merged.
    const auto sortAll = [&](auto less) {
        std::vector<std::thread> sorters;
        for (std::size_t k = 1; k < stretches.size(); ++k)
            sorters.emplace_back(
                [&, k] { std::sort(stretches[k].lines.begin(), stretches[k].lines.end(), less); });
        std::sort(stretches[0].lines.begin(), stretches[0].lines.end(), less);
        for (std::thread &t : sorters)
            t.join();
        std::vector<qsizetype> runs;
        snapshot.m_lines.reserve(static_cast<std::size_t>(total));
        for (Stretch &s : stretches) {
            runs.push_back(static_cast<qsizetype>(snapshot.m_lines.size()));
            snapshot.m_lines.insert(snapshot.m_lines.end(), s.lines.begin(), s.lines.end());
            std::vector<Line>().swap(s.lines);
        }
        runs.push_back(total);
        sortRuns(snapshot.m_lines, std::move(runs), less);
    };
    if (supplementary)
        sortAll(lineLess<true>);
    else
        sortAll(lineLess<false>);
    for (Stretch &s : stretches)
        snapshot.m_blocks.push_back(std::move(s.block));
    return snapshot;
}

QString LogSnapshot::text(qsizetype index) const
{
    const Line &line = m_lines[static_cast<std::size_t>(index)];
    return QString::fromUtf8(line.data, line.size);
}

QStringList LogSnapshot::texts() const
{
    QStringList result;
    result.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        result.append(text(i));
    return result;
}

void LogSnapshot::remove(qsizetype first, qsizetype count)
{
    const auto begin = m_lines.begin() + first;
    m_lines.erase(begin, begin + count);
}

void LogSnapshot::removeMarked(const std::vector<bool> &drop)
{
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_lines.size(); ++i)
        if (!drop[i])
            m_lines[kept++] = m_lines[i];
    m_lines.resize(kept);
}

void LogSnapshot::save(const QString &fileName) const
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        raise(file);
    QByteArray piece;
    piece.reserve(kReadPiece + 4096);
    QStringEncoder encoder("GB18030");
    const auto flush = [&] {
        if (file.write(piece) != piece.size())
            raise(file);
        piece.clear();
    };
    for (const Line &line : m_lines) {
        if (isAscii(line.data, line.size)) {
            piece.append(line.data, line.size);
        } else {
            encoder.resetState();
            piece.append(QByteArray(encoder.encode(QString::fromUtf8(line.data, line.size))));
        }
        piece.append("\r\n", 2);
        if (piece.size() >= kReadPiece)
            flush();
    }
    flush();
    if (!file.flush())
        raise(file);
}

} // namespace tollvane::records
