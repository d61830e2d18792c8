#pragma once

#include "fax/FaxConverter.h"
#include "fax/FaxTextStrip.h"

#include <QByteArray>
#include <QFile>
#include <QFont>
#include <QString>
#include <QStringDecoder>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

// The converter's text input: a GBK text file drawn line by line with a font. Every text
// line is drawn once into a one-bit strip as wide as the page beside the margin and as
// high as the font's "Wy"; its rows are the raster lines. The pages are standard
// resolution, so the left half of each strip is widened to twice its width (pixels
// doubled), which keeps the letters' proportions on the page.
namespace tollvane::fax {

// Lines of a text file read in 4096-byte blocks. A line ends at CR, an LF right after it
// is skipped; a block shorter than 4096 bytes that does not end with CR or 0x1A counts as
// ended by a CR, and the read that meets the end of the file gives one more line. A file
// ending with CR LF therefore yields two empty lines after its last line, a file whose
// last line has no line end yields one. An empty file yields no line at all.
class TextLineReader {
public:
    explicit TextLineReader(const QString &path);
    // The next line's bytes, without its line end; nothing at the end of the file.
    std::optional<QByteArray> next();
    qint64 size() const { return m_size; }
    qint64 consumed() const { return m_consumed; }

private:
    bool fill();

    QFile m_file;
    qint64 m_size = 0;
    qint64 m_consumed = 0;   // bytes up to the end of the last line handed out
    qint64 m_blockStart = 0; // file offset of m_block[0]
    QByteArray m_block;
    bool m_crAdded = false; // the block got the CR its short end stands for
    qsizetype m_pos = 0;
    bool m_skipLf = false; // the last block ended in CR: an LF opening the next is its pair
    bool m_done = false;
};

// A line of text as the converter draws it: tabs become spaces up to the next multiple
// of `tabStop` columns, and at most 255 characters are kept.
QString expandTextLine(const QString &text, int tabStop);

class TextInput : public ConverterInput {
public:
    TextInput(const QString &path, const QFont &font);

    void open(const ConverterSettings &settings) override;
    void close() override;
    LineResult nextLine(std::span<std::uint8_t> line) override;
    qint64 bytesDone() const override;
    qint64 bytesToDo() const override;

    // The height of every text line in raster lines (valid after open).
    int textLineHeight() const { return m_height; }

private:
    void draw(const QString &text);
    std::optional<QString> take();

    QString m_path;
    QFont m_font;
    ConverterSettings m_settings;
    QStringDecoder m_decoder{"GB18030", QStringDecoder::Flag::Stateless}; // the file is GBK
    std::optional<TextLineReader> m_reader;
    std::unique_ptr<TextStrip> m_strip; // the text line drawn, while the input is open
    std::vector<std::uint8_t> m_rows;   // its raster lines, widened, 216 bytes each
    int m_height = 1;
    int m_row = 0;                 // next raster line of the current text line
    int m_count = 0;               // text lines on this page
    bool m_pageEndPending = false; // a form feed ended the page after the current line
    bool m_firstLine = true;
    bool m_emptyFile = false;
    std::optional<QString> m_pending; // the line that opens the next page
};

} // namespace tollvane::fax
