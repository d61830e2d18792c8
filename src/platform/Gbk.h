#pragma once

#include <QByteArray>
#include <QString>

// Stored text is GBK. GB18030 is a superset of GBK: decoding with it reads every
// GBK file, and encoding with it gives every GBK character its GBK bytes while a
// character GBK lacks gets a four-byte code instead of being lost.
namespace tollvane::gbk {

QString decode(const QByteArray &bytes);
QString decode(const char *data, qsizetype size);
QByteArray encode(const QString &text);

// The longest prefix of `bytes` (GB18030 encoded) that is at most `capacity`
// bytes and ends on a character boundary.
QByteArray cutToCapacity(const QByteArray &bytes, qsizetype capacity);
// Encodes `text` and cuts the result to `capacity` bytes at a character boundary.
QByteArray encodeCut(const QString &text, qsizetype capacity);
// Number of GB18030 bytes `text` takes.
qsizetype byteLength(const QString &text);

} // namespace tollvane::gbk
