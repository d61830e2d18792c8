#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFont>
#include <QString>

#include <functional>

// The text a fax document is made from, laid out as a word-wrapping edit box lays it out:
// every paragraph broken at word boundaries into lines no wider than the box in its font
// (a word wider than the box is broken where it must). The conversion writes these lines
// to the intermediate text file the converter's text input reads, so the page shows the
// lines the box would have shown.
namespace tollvane::fax {

// How a text file's bytes are read. Text files here are mostly UTF-8, older ones (and
// every file this program writes) GBK: a file that is valid UTF-8 or starts with the
// UTF-8 byte-order mark is read as UTF-8, any other as GBK. Windows Notepad saves
// "Unicode" files as UTF-16 with a byte-order mark: those are read as UTF-16 in the
// mark's byte order.
enum class TextFileEncoding { Utf8, Gbk, Utf16Le, Utf16Be };
TextFileEncoding detectTextFileEncoding(const QByteArray &bytes);
bool isValidUtf8(const char *data, qsizetype size);

// Whether a file that opens with `head` is text. An image, a program or an archive
// would make thousands of pages of noise; their bytes are full of NULs and other control
// characters that text has none of, or only a stray few. A byte-order mark makes any
// file text. Judged on the first kTextSniffBytes of a file.
bool looksLikeText(QByteArrayView head);
constexpr qsizetype kTextSniffBytes = 64 * 1024;

class TextLayoutBuffer {
public:
    // Holds the single line "RichEdit1" in 宋体 at 12 pixels, 2152 pixels wide.
    TextLayoutBuffer();

    QFont font;
    int width = 2152; // pixels

    // Takes the whole text of a file. Throws FaxError, FileSystem when it cannot be read,
    // BadFormat when it is not text (looksLikeText); the text held before is then kept.
    void LoadFromFile(const QString &path);
    void SetText(const QString &text);
    qint64 sizeInBytes() const { return m_bytes.size(); }

    // Writes every line of the layout, first to last, each followed by CR LF, in GBK, to
    // a new file at `path`; `beforeLine` runs before each (the window lets its events run
    // there and moves its bar), told how many of the text's sizeInBytes() bytes have had
    // all their lines written. A paragraph is a run of text ended by CR LF, CR or LF; the line end after
    // the last one opens no further empty line, so an empty text writes no line at all.
    // NUL characters are not text and are left out. Returns the number of lines. Throws
    // FaxError: FileSystem when the file cannot be created (nothing written) or written.
    qint64 WriteLines(const QString &path, const std::function<void(qint64 bytesLaidOut)> &beforeLine = {}) const;

private:
    QByteArray m_bytes;
    TextFileEncoding m_encoding = TextFileEncoding::Utf8;
};

} // namespace tollvane::fax
