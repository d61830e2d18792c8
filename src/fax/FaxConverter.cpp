#include "fax/FaxConverter.h"

#include "fax/FaxError.h"
#include "fax/FaxWriter.h"

#include <QCoreApplication>

#include <array>

namespace tollvane::fax {

namespace {
constexpr int kMaxPages = 65535;
} // namespace

void FaxConverter::report(ConverterStatus &status)
{
    if (!OnStatus)
        return;
    bool abort = false;
    OnStatus(status, abort);
    if (abort)
        throw FaxError(FaxErrorKind::Aborted, QStringLiteral("conversion aborted"));
}

void FaxConverter::convert(ConverterInput &input, const QString &outFileName)
{
    FaxWriter writer; // closes the output in its current state if anything throws
    ConverterStatus status;
    status.starting = true;
    report(status);
    status.starting = false;
    input.open(settings);
    struct Closer {
        ConverterInput &input;
        bool done = false;
        ~Closer()
        {
            if (!done)
                input.close();
        }
    } closer{input};

    writer.create(outFileName);
    const LineCoding coding{settings.LeftMargin,
                            (settings.Options & coDoubleWidth) && input.wantsDoubleWidth(settings)};
    std::array<std::uint8_t, kStandardWidth / 8> line{};
    ConverterInput::LineResult r;
    do {
        // The file header counts pages in 16 bits: one more would wrap the count to a
        // file that says it holds almost none.
        if (status.pagesConverted == kMaxPages)
            throw FaxError(FaxErrorKind::InvalidArgument,
                           QStringLiteral("the document has more than %1 pages").arg(kMaxPages));
        ++status.pagesConverted;
        for (int i = 0; i < settings.TopMargin; ++i)
            writer.addWhiteLine();
        for (;;) {
            line.fill(0);
            r = input.nextLine(line);
            if (!r.endOfPage) {
                writer.addLine(line, kStandardWidth, coding);
                ++status.linesConverted;
            }
            status.bytesConverted = input.bytesDone();
            status.bytesToConvert = input.bytesToDo();
            report(status);
            if (r.endOfPage)
                break;
        }
        writer.endPage();
        if (settings.Options & coYield) {
            if (yield)
                yield();
            else if (QCoreApplication::instance())
                QCoreApplication::processEvents();
        }
    } while (r.morePages);

    status.ending = true;
    report(status);
    closer.done = true;
    input.close();
    writer.finish(settings.StationId);
}

} // namespace tollvane::fax
