#pragma once

// Test pages through efix, efax's converter: pages made into the TIFFs efax sends, the
// raw pages efax receives read back as rows, and the comparison that allows for the
// header line efax puts on every page it sends.
#include "fax/engine/FaxLoopback.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QString>

#include <cctype>
#include <vector>

namespace tollvane::fax::test {

// A page as a TIFF written by efix from a PBM of its pixels.
inline bool efixPage(const PageSpec &page, const QString &tiff)
{
    const QString pbm = tiff + QStringLiteral(".pbm");
    QFile f(pbm);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(QStringLiteral("P4\n%1 %2\n").arg(page.width).arg(page.lines.size()).toLatin1());
    for (const Raster &row : page.lines) // PBM rows: first pixel in the top bit, 1 black, as ours
        f.write(reinterpret_cast<const char *>(row.data()), qsizetype(row.size()));
    f.close();
    const QString resolution = page.fine ? QStringLiteral("204x196") : QStringLiteral("204x98");
    QProcess efix;
    efix.setStandardOutputFile(tiff);
    efix.start(QStringLiteral("efix"),
               {QStringLiteral("-i"), QStringLiteral("pbm"), QStringLiteral("-o"), QStringLiteral("tiffg3"),
                QStringLiteral("-R"), resolution, QStringLiteral("-r"), resolution, pbm});
    return efix.waitForFinished(10000) && efix.exitCode() == 0;
}

// A page efax received (its raw G3 file), as rows read back through efix and PBM.
inline std::vector<Raster> efixRows(const QString &file)
{
    QProcess efix;
    efix.start(QStringLiteral("efix"), {QStringLiteral("-i"), QStringLiteral("fax"), QStringLiteral("-o"),
                                        QStringLiteral("pbm"), file});
    if (!efix.waitForFinished(10000) || efix.exitCode() != 0)
        return {};
    const QByteArray pbm = efix.readAllStandardOutput();
    // "P4", width, height, one white-space byte, then the rows.
    const QList<QByteArray> head = pbm.left(64).simplified().split(' ');
    if (head.size() < 3 || head[0] != "P4")
        return {};
    const int width = head[1].toInt(), height = head[2].toInt();
    qsizetype at = 0;
    for (int fields = 0; fields < 3; ++fields) {
        while (at < pbm.size() && std::isspace(static_cast<unsigned char>(pbm[at])))
            ++at;
        while (at < pbm.size() && !std::isspace(static_cast<unsigned char>(pbm[at])))
            ++at;
    }
    ++at;
    const int bytes = (width + 7) / 8;
    std::vector<Raster> rows;
    for (int y = 0; y < height && at + bytes <= pbm.size(); ++y, at += bytes)
        rows.emplace_back(pbm.constData() + at, pbm.constData() + at + bytes);
    return rows;
}

// efax puts its header line (date, identifier, page number) at the top of every page,
// partly above it and partly over its first rows, which textPage() leaves white:
// everything below must arrive exactly. Returns the rows that differ, or -1 when the
// page does not fit below a header of at most 60 rows.
inline int differingRowsBelowHeader(const std::vector<Raster> &got, const std::vector<Raster> &sent)
{
    constexpr std::size_t kBlankTopRows = 40;
    if (got.size() < sent.size() || got.size() > sent.size() + 60)
        return -1;
    const std::size_t header = got.size() - sent.size();
    int differing = 0;
    for (std::size_t y = kBlankTopRows; y < sent.size(); ++y)
        differing += got[header + y] != sent[y];
    return differing;
}

} // namespace tollvane::fax::test
