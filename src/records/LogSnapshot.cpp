#include "records/LogSnapshot.h"

#include "platform/ParallelSort.h"
#include "records/CallLog.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <memory>
#include <thread>

namespace tollvane::records {
namespace {

// Below this a file is read, decoded and sorted by one thread: starting more costs
// more than they save.
constexpr qint64 kBytesPerThread = 1 << 20;
constexpr qint64 kReadPiece = 64 << 10;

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

// Calls visit(begin, end) for each line of the text [begin, end): lines end at CR LF,
// a lone CR or a lone LF; a last line without a line end counts, a final line end
// opens no empty line.
template <typename Visit> void splitLines(const char *begin, const char *end, Visit visit)
{
    const char *lineStart = begin;
    for (const char *p = begin; p < end; ++p) {
        const char c = *p;
        if (c != '\r' && c != '\n')
            continue;
        visit(lineStart, p);
        if (c == '\r' && p + 1 < end && p[1] == '\n')
            ++p;
        lineStart = p + 1;
    }
    if (lineStart < end)
        visit(lineStart, end);
}

// One stretch of the file, converted to UTF-8 into a block of its own.
struct Stretch {
    std::unique_ptr<char[]> block;
    qsizetype used = 0;         // bytes of the block holding text
    qsizetype lines = 0;        // how many lines the text holds
    qsizetype shared = 0;       // bytes all its lines share with its first line
    bool supplementary = false; // some line holds a character beyond U+FFFF
    std::exception_ptr error;
};

// Reads [begin, end) of `fileName`, which starts and ends at line boundaries. The
// stretch is decoded a piece at a time by one converter, so a character cut by the
// end of a piece is completed by the next; CR and LF are never part of a GB18030
// character, so the lines are found in the decoded text.
void readStretch(const QString &fileName, qint64 begin, qint64 end, Stretch &out)
{
    try {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || !file.seek(begin))
            raise(file);
        const qint64 size = end - begin;
        // Every GB18030 byte becomes at most three UTF-8 bytes. The block is only
        // reserved that large: pages never written are never given memory.
        out.block.reset(new char[static_cast<std::size_t>(size * 3 + 16)]);
        char *write = out.block.get();
        bool holdsStart = false;
        QStringDecoder decoder("GB18030");
        std::vector<char> piece(static_cast<std::size_t>(std::min(kReadPiece, std::max<qint64>(size, 1))));
        for (qint64 at = begin; at < end;) {
            const qint64 want = std::min<qint64>(static_cast<qint64>(piece.size()), end - at);
            const qint64 got = file.read(piece.data(), want);
            if (got < 0)
                raise(file);
            if (got == 0)
                break; // the file shrank meanwhile: keep what was there
            at += got;
            // ASCII goes through as it is, unless the converter still holds the start
            // of a character from the piece before (a lead byte among its last three).
            const bool settled = !holdsStart;
            holdsStart = got < 2 || !isAscii(piece.data() + got - 2, 2);
            if (settled && isAscii(piece.data(), got)) {
                std::memcpy(write, piece.data(), static_cast<std::size_t>(got));
                write += got;
                continue;
            }
            const QString decoded = decoder.decode(QByteArrayView(piece.data(), got));
            for (const QChar c : decoded)
                if (c.isHighSurrogate())
                    out.supplementary = true;
            const QByteArray utf8 = decoded.toUtf8();
            std::memcpy(write, utf8.constData(), static_cast<std::size_t>(utf8.size()));
            write += utf8.size();
        }
        if (holdsStart) {
            // A character cut short by the end of the file shows as U+FFFD, as one cut
            // by a line end does: a line end makes the converter give up what it holds.
            QByteArray rest = QString(decoder.decode(QByteArrayView("\n", 1))).toUtf8();
            rest.chop(1);
            std::memcpy(write, rest.constData(), static_cast<std::size_t>(rest.size()));
            write += rest.size();
        }
        out.used = write - out.block.get();
        const char *first = nullptr;
        splitLines(out.block.get(), write, [&](const char *from, const char *to) {
            ++out.lines;
            if (!first) {
                first = from;
                out.shared = to - from;
                return;
            }
            const qsizetype n = std::min<qsizetype>(out.shared, to - from);
            qsizetype i = 0;
            while (i < n && from[i] == first[i])
                ++i;
            out.shared = i;
        });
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

// The eight bytes after the `skip` bytes every line shares, big-endian, so that
// comparing keys compares those bytes; a line shorter than that is padded with zeros
// (and equal keys fall back to the whole lines).
quint64 keyOf(const char *data, qsizetype size, qsizetype skip)
{
    quint64 key = 0;
    for (qsizetype i = 0; i < 8; ++i) {
        const qsizetype at = skip + i;
        key = key << 8 | (at < size ? static_cast<unsigned char>(data[at]) : 0u);
    }
    return key;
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
    const auto eachStretch = [&](const auto &work) { runOnProcessors(stretches.size(), work); };
    eachStretch([&](std::size_t k) { readStretch(fileName, bounds[k], bounds[k + 1], stretches[k]); });

    bool supplementary = false;
    qsizetype total = 0;
    qsizetype shared = -1;
    const char *first = nullptr;
    std::vector<qsizetype> firstLine; // each stretch's first line in the whole
    for (const Stretch &s : stretches) {
        if (s.error)
            std::rethrow_exception(s.error);
        supplementary = supplementary || s.supplementary;
        firstLine.push_back(total);
        total += s.lines;
        if (s.lines == 0)
            continue;
        // What the stretches' first lines share with the very first line.
        qsizetype n = s.shared;
        if (first) {
            n = std::min(n, shared);
            qsizetype i = 0;
            while (i < n && s.block[static_cast<std::size_t>(i)] == first[i])
                ++i;
            n = i;
        } else {
            first = s.block.get();
        }
        shared = n;
    }

    // Every line's place is known now: each stretch fills its part of the list.
    snapshot.m_lines.resize(static_cast<std::size_t>(total));
    const qsizetype skip = std::max<qsizetype>(shared, 0);
    eachStretch([&](std::size_t k) {
        Line *line = snapshot.m_lines.data() + firstLine[k];
        const char *const text = stretches[k].block.get();
        splitLines(text, text + stretches[k].used, [&](const char *from, const char *to) {
            *line++ = {keyOf(from, to - from, skip), from, to - from};
        });
    });
    for (Stretch &s : stretches)
        snapshot.m_blocks.push_back(std::move(s.block));

    if (supplementary) {
        // Rare: keys of UTF-8 bytes would misplace the surrogate pairs.
        sortOnProcessors(snapshot.m_lines.data(), snapshot.m_lines.data() + total, lineLess<true>);
    } else {
        // Keys first: most comparisons then end without touching the text.
        sortOnProcessors(snapshot.m_lines.data(), snapshot.m_lines.data() + total,
                         [](const Line &a, const Line &b) {
                             return a.key != b.key ? a.key < b.key : lineLess<false>(a, b);
                         });
    }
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
