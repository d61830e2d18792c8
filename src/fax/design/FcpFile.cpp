#include "fax/design/FcpFile.h"

#include "fax/design/DesignError.h"
#include "fax/design/Picture.h"

#include <QBuffer>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace tollvane::fax::design {
namespace {

constexpr char kVersion[] = "1.00";
constexpr int kFontRecordSize = 274;
// Page sizes in inches that a design can have: the paper sizes are about ten.
constexpr double kMaxPageInches = 1000.0;

[[noreturn]] void corrupt(const QString &what)
{
    throw DesignError(DesignErrorKind::Corrupt,
                      QStringLiteral("The fax project file is damaged: %1.").arg(what));
}

class Reader {
public:
    explicit Reader(const QByteArray &bytes) : m_bytes(bytes) {}

    qsizetype remaining() const { return m_bytes.size() - m_pos; }
    void need(qsizetype n, const char *what) const
    {
        if (n < 0 || n > remaining())
            throw DesignError(
                DesignErrorKind::Truncated,
                QStringLiteral("The fax project file ends inside %1.").arg(QLatin1String(what)));
    }
    const char *take(qsizetype n, const char *what)
    {
        need(n, what);
        const char *p = m_bytes.constData() + m_pos;
        m_pos += n;
        return p;
    }
    std::uint8_t u8(const char *what) { return std::uint8_t(*take(1, what)); }
    std::int32_t i32(const char *what)
    {
        std::int32_t v;
        std::memcpy(&v, take(4, what), 4);
        return qFromLittleEndian(v);
    }
    std::uint32_t u32(const char *what) { return std::uint32_t(i32(what)); }
    double f64(const char *what)
    {
        std::uint64_t v;
        std::memcpy(&v, take(8, what), 8);
        v = qFromLittleEndian(v);
        double d;
        std::memcpy(&d, &v, 8);
        return d;
    }

private:
    const QByteArray &m_bytes;
    qsizetype m_pos = 0;
};

class Writer {
public:
    void u8(std::uint8_t v) { m_out.append(char(v)); }
    void i32(std::int32_t v)
    {
        v = qToLittleEndian(v);
        m_out.append(reinterpret_cast<const char *>(&v), 4);
    }
    void f64(double d)
    {
        std::uint64_t v;
        std::memcpy(&v, &d, 8);
        v = qToLittleEndian(v);
        m_out.append(reinterpret_cast<const char *>(&v), 8);
    }
    void bytes(const char *p, qsizetype n) { m_out.append(p, n); }
    void zeros(qsizetype n) { m_out.append(n, '\0'); }
    QByteArray &out() { return m_out; }

private:
    QByteArray m_out;
};

void checkPageInches(double inches, const char *what)
{
    if (!std::isfinite(inches) || inches <= 0 || inches > kMaxPageInches)
        corrupt(QStringLiteral("the page %1 of %2 inches").arg(QLatin1String(what)).arg(inches));
}

void checkPagePixels(double pixels, const char *what)
{
    if (!(pixels >= 1 && pixels <= kMaxDesignPixels))
        corrupt(QStringLiteral("the page %1 of %2 pixels").arg(QLatin1String(what)).arg(pixels));
}

// A field's inches become pixels by the page's pixels per inch; the result must be a
// place on a window.
void checkFieldPixels(double inches, double pixelsPerInch, bool size)
{
    const double pixels = inches * pixelsPerInch;
    const double low = size ? 0 : -kMaxDesignPixels;
    if (!std::isfinite(inches) || !(pixels >= low && pixels <= kMaxDesignPixels))
        corrupt(QStringLiteral("a field at %1 inches").arg(inches));
}

FontRecord readFont(Reader &r)
{
    r.need(kFontRecordSize, "a font");
    FontRecord f;
    f.CharSet = r.u8("a font");
    f.Color = r.u32("a font");
    f.Height = r.i32("a font");
    const char *name = r.take(256, "a font");
    f.Name = QByteArray(name + 1, std::uint8_t(name[0]));
    f.Pitch = r.u8("a font");
    f.Size = r.i32("a font");
    f.Bold = r.u8("a font") != 0;
    f.Italic = r.u8("a font") != 0;
    f.Underline = r.u8("a font") != 0;
    f.StrikeOut = r.u8("a font") != 0;
    return f;
}

void writeFont(Writer &w, const FontRecord &f)
{
    w.u8(f.CharSet);
    w.i32(std::int32_t(f.Color));
    w.i32(f.Height);
    const QByteArray name = f.Name.left(255);
    w.u8(std::uint8_t(name.size()));
    w.bytes(name.constData(), name.size());
    w.zeros(255 - name.size());
    w.u8(f.Pitch);
    w.i32(f.Size);
    w.u8(f.Bold);
    w.u8(f.Italic);
    w.u8(f.Underline);
    w.u8(f.StrikeOut);
}

} // namespace

FcpDocument readFcp(const QByteArray &bytes)
{
    Reader r(bytes);
    FcpDocument doc;
    r.need(kFcpHeaderSize, "its header");
    const char *version = r.take(12, "its header");
    if (version[0] != 4 || std::memcmp(version + 1, kVersion, 4) != 0)
        throw DesignError(DesignErrorKind::VersionMismatch,
                          QStringLiteral("Version mismatch! Unable to read Fax Cover Page!"));
    doc.PageWidthPixels = r.i32("its header");
    doc.PageHeightPixels = r.i32("its header");
    doc.PageWidthInches = r.f64("its header");
    doc.PageHeightInches = r.f64("its header");
    doc.Metric = r.u8("its header") != 0;
    doc.PageSizeIndex = r.u8("its header");
    std::memcpy(doc.Reserved.data(), r.take(kFcpReservedSize, "its header"), kFcpReservedSize);

    checkPagePixels(doc.PageWidthPixels, "width");
    checkPagePixels(doc.PageHeightPixels, "height");
    checkPageInches(doc.PageWidthInches, "width");
    checkPageInches(doc.PageHeightInches, "height");
    const double ppiX = doc.PageWidthPixels / doc.PageWidthInches;
    const double ppiY = doc.PageHeightPixels / doc.PageHeightInches;

    const std::int32_t count = r.i32("its field count");
    // Every entry takes at least its tag byte, so no count can exceed the bytes left.
    if (count < 0)
        corrupt(QStringLiteral("a field count of %1").arg(count));
    r.need(count, "its fields");
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t tag = r.u8("a field");
        if (tag != kTextFieldTag && tag != kImageFieldTag)
            continue; // nothing is made and nothing more belongs to such an entry
        FcpField f;
        f.tag = tag;
        f.left = r.f64("a field");
        f.top = r.f64("a field");
        f.width = r.f64("a field");
        f.height = r.f64("a field");
        checkFieldPixels(f.left, ppiX, false);
        checkFieldPixels(f.top, ppiY, false);
        checkFieldPixels(f.width, ppiX, true);
        checkFieldPixels(f.height, ppiY, true);
        if (tag == kTextFieldTag) {
            f.font = readFont(r);
            const std::int32_t length = r.i32("a text field");
            if (length > 1) {
                const char *text = r.take(length, "a text");
                const char *end = static_cast<const char *>(std::memchr(text, 0, std::size_t(length)));
                f.text = QByteArray(text, end ? end - text : length);
            }
        } else if (r.u8("an image field") == 0) {
            const std::uint32_t n = r.u32("a picture");
            if (qint64(n) > r.remaining())
                r.need(-1, "a picture");
            const char *bmp = r.take(qsizetype(n), "a picture");
            f.picture = decodeBmp(QByteArrayView(bmp, qsizetype(n)));
        }
        doc.fields.push_back(std::move(f));
    }
    return doc;
}

FcpDocument readFcp(QIODevice &in)
{
    if (!in.isReadable())
        throw DesignError(DesignErrorKind::FileSystem, in.errorString());
    return readFcp(in.readAll());
}

QByteArray writeFcp(const FcpDocument &doc)
{
    Writer w;
    w.u8(4);
    w.bytes(kVersion, 4);
    w.zeros(7);
    w.i32(doc.PageWidthPixels);
    w.i32(doc.PageHeightPixels);
    w.f64(doc.PageWidthInches);
    w.f64(doc.PageHeightInches);
    w.u8(doc.Metric ? 1 : 0);
    w.u8(doc.PageSizeIndex);
    w.bytes(reinterpret_cast<const char *>(doc.Reserved.data()), kFcpReservedSize);
    w.i32(std::int32_t(doc.fields.size()));
    for (const FcpField &f : doc.fields) {
        w.u8(f.tag);
        w.f64(f.left);
        w.f64(f.top);
        w.f64(f.width);
        w.f64(f.height);
        if (f.tag == kTextFieldTag) {
            writeFont(w, f.font);
            w.i32(std::int32_t(f.text.size() + 1));
            if (!f.text.isEmpty()) {
                w.bytes(f.text.constData(), f.text.size());
                w.u8(0);
            }
        } else if (f.picture.isNull()) {
            w.u8(1);
        } else {
            w.u8(0);
            const QByteArray bmp = encodeBmp(f.picture);
            w.i32(std::int32_t(bmp.size()));
            w.bytes(bmp.constData(), bmp.size());
        }
    }
    return std::move(w.out());
}

void writeFcp(QIODevice &out, const FcpDocument &doc)
{
    const QByteArray bytes = writeFcp(doc);
    if (out.write(bytes) != bytes.size())
        throw DesignError(DesignErrorKind::FileSystem, out.errorString());
}

} // namespace tollvane::fax::design
