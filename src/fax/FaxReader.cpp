#include "fax/FaxReader.h"

#include "fax/FaxError.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <array>

namespace tollvane::fax {

namespace {
constexpr int kYieldEvery = 16;
}

FaxReader::FaxReader(const QString &path)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        throwFileError(QStringLiteral("cannot open %1").arg(path), file->errorString());
    m_owned = std::move(file);
    m_device = m_owned.get();
}

FaxReader::FaxReader(QIODevice &device) : m_device(&device) {}

FaxReader::~FaxReader() = default;

const FaxFileHeader &FaxReader::header()
{
    if (m_headerRead)
        return m_header;
    seekTo(0);
    std::array<char, kFileHeaderSize> bytes{};
    qint64 got = 0;
    while (got < kFileHeaderSize) {
        const qint64 n = readSome(bytes.data() + got, kFileHeaderSize - got);
        if (n == 0)
            break;
        got += n;
    }
    if (got < kFileHeaderSize || !FaxFileHeader::parse(bytes.data(), m_header))
        throwBadFormat(QStringLiteral("not a fax page file"));
    m_headerRead = true;
    return m_header;
}

FaxPageHeader FaxReader::locatePage(int n, qint64 *headerOffset)
{
    const FaxFileHeader &h = header();
    if (n <= 0)
        n = 1;
    if (n > h.pageCount)
        throwBadFormat(QStringLiteral("page %1 is not in the file (%2 pages)").arg(n).arg(h.pageCount));
    const qint64 size = m_device->size();
    qint64 offset = h.firstPageOffset;
    for (int page = 1;; ++page) {
        if (offset + kPageHeaderSize > size)
            throwBadFormat(QStringLiteral("page %1 is missing from the file").arg(page));
        seekTo(offset);
        std::array<char, kPageHeaderSize> bytes{};
        if (readSome(bytes.data(), kPageHeaderSize) != kPageHeaderSize)
            throwBadFormat(QStringLiteral("page %1 is missing from the file").arg(page));
        const FaxPageHeader ph = FaxPageHeader::parse(bytes.data());
        if (page == n) {
            if (headerOffset)
                *headerOffset = offset;
            return ph;
        }
        offset += kPageHeaderSize + qint64(ph.dataLength);
    }
}

PageDecodeResult FaxReader::decodePage(int n, const LineConsumer &consumer)
{
    PageDecodeResult result;
    result.header = locatePage(n);
    int delivered = 0;
    const qint64 dataStart = m_device->pos();
    ReaderStatus status;
    status.page = std::max(n, 1);
    status.bytesToDo = result.header.dataLength;
    status.starting = true;
    report(status);
    status.starting = false;
    FaxLineDecoder decoder([&](std::span<const std::uint8_t> line, int width) {
        const bool more = !consumer || consumer(line, width);
        ++delivered;
        if (m_yield && delivered % kYieldEvery == 0)
            m_yield();
        if (m_status) {
            status.lines = delivered;
            status.bytesDone = m_device->pos() - dataStart;
            report(status);
        }
        return more;
    });
    // The data cannot be longer than what the file still holds.
    const qint64 length = std::min<qint64>(result.header.dataLength, m_device->size() - dataStart);
    if (result.header.lineRecords())
        readRecords(decoder, length, result);
    else
        readStream(decoder, result.header.dataLength);
    decoder.finish();
    result.counts = decoder.counts();
    result.endOfPage = decoder.endOfPageSeen();
    result.stopped = decoder.stoppedBySink();
    if (length < qint64(result.header.dataLength) && result.header.lineRecords())
        result.truncated = true;
    status.ending = true;
    status.lines = delivered;
    status.bytesDone = m_device->pos() - dataStart;
    report(status);
    return result;
}

void FaxReader::report(ReaderStatus &status)
{
    if (!m_status)
        return;
    bool abort = false;
    m_status(status, abort);
    if (abort)
        throw FaxError(FaxErrorKind::Aborted, QStringLiteral("decoding aborted"));
}

void FaxReader::readRecords(FaxLineDecoder &decoder, qint64 length, PageDecodeResult &result)
{
    // The page data is read in blocks and the records are cut out of them here: one
    // device read per block instead of two per line.
    std::array<std::uint8_t, kIoBlockSize> block{};
    qint64 unread = length;   // page data not yet read from the device
    qint64 pageLeft = length; // page data not yet taken by a length word or a record
    qint64 recordLeft = 0;    // bytes of the current record still to come
    int wordBytes = 0;        // bytes of the length word gathered so far
    std::uint8_t word[2] = {};
    while (!decoder.ended()) {
        if (recordLeft == 0 && wordBytes == 0 && pageLeft < 2)
            return; // a last odd byte cannot hold a record
        const qint64 got = unread > 0 ? readSome(reinterpret_cast<char *>(block.data()),
                                                 std::min<qint64>(unread, kIoBlockSize))
                                      : 0;
        if (got == 0) {
            result.truncated = true;
            return;
        }
        unread -= got;
        const std::uint8_t *p = block.data();
        const std::uint8_t *end = p + got;
        while (p < end && !decoder.ended()) {
            if (recordLeft > 0) {
                const qint64 take = std::min<qint64>(recordLeft, end - p);
                decoder.feed(p, std::size_t(take));
                p += take;
                recordLeft -= take;
                pageLeft -= take;
                continue;
            }
            if (pageLeft < 2)
                return;
            word[wordBytes++] = *p++;
            if (wordBytes < 2)
                continue;
            wordBytes = 0;
            pageLeft -= 2;
            // A count above 4096 is read as 4096; none reaches past the page data.
            recordLeft = std::min<qint64>({qFromLittleEndian<std::uint16_t>(word), kIoBlockSize, pageLeft});
        }
    }
}

void FaxReader::readStream(FaxLineDecoder &decoder, qint64 length)
{
    std::array<std::uint8_t, kIoBlockSize> block{};
    qint64 left = length;
    while (left > 0 && !decoder.ended()) {
        const qint64 got =
            readSome(reinterpret_cast<char *>(block.data()), std::min<qint64>(left, kIoBlockSize));
        if (got == 0)
            throwBadFormat(QStringLiteral("page data ends before its length"));
        decoder.feed(block.data(), std::size_t(got));
        left -= got;
    }
}

void FaxReader::seekTo(qint64 offset)
{
    if (!m_device->seek(offset))
        throwFileError(QStringLiteral("cannot seek in the fax page file"), m_device->errorString());
}

qint64 FaxReader::readSome(char *data, qint64 size)
{
    const qint64 n = m_device->read(data, size);
    if (n < 0)
        throwFileError(QStringLiteral("cannot read the fax page file"), m_device->errorString());
    return n;
}

} // namespace tollvane::fax
