#include "app/GreetingWave.h"

#include "platform/Riff.h"

#include <QtEndian>

namespace tollvane::app {
namespace {
void put16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}
void put32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}
} // namespace

void writeGreetingWave(const QString &path, const QByteArray &pcm)
{
    const quint16 blockAlign = kGreetingChannels * kGreetingBits / 8;
    QByteArray fmt;
    put16(fmt, 1); // PCM
    put16(fmt, kGreetingChannels);
    put32(fmt, kGreetingRate);
    put32(fmt, kGreetingRate * blockAlign);
    put16(fmt, blockAlign);
    put16(fmt, kGreetingBits);
    put16(fmt, 0); // no extra format bytes: the 18-byte form the line device writes

    RiffFile file(path, RiffFile::Mode::Write);
    file.createForm(riff::kRiff, FourCC("WAVE"));
    file.createChunk(FourCC("fmt "));
    file.write(fmt);
    file.ascend();
    file.createChunk(FourCC("data"));
    // Whole samples only.
    file.write(pcm.constData(), pcm.size() - pcm.size() % blockAlign);
    file.close();
}

} // namespace tollvane::app
