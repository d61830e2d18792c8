#pragma once

#include "fax/FaxFormat.h"
#include "fax/FaxLineDecoder.h"

#include <QIODevice>
#include <QString>

#include <functional>
#include <memory>

// Reads fax page files: the header, the position of page n and the page's lines.
// Every length in the file is capped and checked against what is really there; a file
// that is not a fax page file, or a page that is not present, throws FaxError
// (BadFormat); a failing read or seek throws FaxError (FileSystem).
namespace tollvane::fax {

struct PageDecodeResult {
    FaxPageHeader header;
    DecodeCounts counts;
    bool endOfPage = false; // three EOLs in a row were seen
    bool stopped = false;   // the consumer asked to stop
    bool truncated = false; // a line record was cut short by the end of the file
};

// Progress of decoding one page: told at the start, after every delivered line and at the
// end; setting `abort` stops the page with FaxError (Aborted).
struct ReaderStatus {
    bool starting = false;
    bool ending = false;
    int page = 0;
    int lines = 0;
    qint64 bytesDone = 0; // page data read so far
    qint64 bytesToDo = 0; // the page's data length
};
using ReaderStatusCallback = std::function<void(const ReaderStatus &status, bool &abort)>;

class FaxReader {
public:
    // Opens `path`; the file is closed when the reader goes.
    explicit FaxReader(const QString &path);
    // Reads from a device the caller owns, open for reading and seekable.
    explicit FaxReader(QIODevice &device);
    ~FaxReader();
    FaxReader(const FaxReader &) = delete;
    FaxReader &operator=(const FaxReader &) = delete;

    // Reads and checks the 64-byte header (done once, on first need).
    const FaxFileHeader &header();
    int pageCount() { return header().pageCount; }

    // Positions the device on the coded data of page `n` (1-based, 0 taken as 1) and
    // returns its header together with the file offset of that header.
    FaxPageHeader locatePage(int n, qint64 *headerOffset = nullptr);

    using LineConsumer = FaxLineDecoder::LineSink;
    // Decodes page `n`, handing every accepted line to `consumer`.
    PageDecodeResult decodePage(int n, const LineConsumer &consumer);

    // Called every 16 delivered lines while decoding (to service the message queue).
    void setYield(std::function<void()> yield) { m_yield = std::move(yield); }
    void setStatus(ReaderStatusCallback status) { m_status = std::move(status); }

private:
    void report(ReaderStatus &status);
    void seekTo(qint64 offset);
    qint64 readSome(char *data, qint64 size);
    void readRecords(FaxLineDecoder &decoder, qint64 length, PageDecodeResult &result);
    void readStream(FaxLineDecoder &decoder, qint64 length);

    std::unique_ptr<QIODevice> m_owned;
    QIODevice *m_device = nullptr;
    FaxFileHeader m_header;
    bool m_headerRead = false;
    std::function<void()> m_yield;
    ReaderStatusCallback m_status;
};

} // namespace tollvane::fax
