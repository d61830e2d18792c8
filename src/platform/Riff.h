#pragma once

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

// RIFF chunk files, in the shape of the multimedia file functions: open, descend into
// a chunk (optionally looking for an id or a RIFF/LIST form type), read/write/seek
// inside the current chunk, ascend, create chunks and forms.
//
// Layout: every chunk is a four-character id, a 32-bit little-endian size and `size`
// bytes of content, followed by one zero pad byte when the size is odd. The content of
// a "RIFF" or "LIST" chunk starts with its four-character form type.
//
// Reading never trusts a size: a chunk that does not fit inside its parent (or the file)
// is an error, so no read goes past the end of the data. Writing fixes every size when
// its chunk is ascended from and when the file is closed, and pads odd chunks.
//
// Typical reading of a wave file:
//     RiffFile f(path, RiffFile::Mode::Read);
//     f.descendForm(riff::kRiff, FourCC("WAVE"));
//     f.descend(FourCC("fmt "));  QByteArray fmt = f.readAll();  f.ascend();
//     Chunk data = f.descend(FourCC("data"));  ... f.read(...) ...
// Typical writing:
//     RiffFile f(tmp, RiffFile::Mode::Write);
//     f.createForm(riff::kRiff, FourCC("WAVE"));
//     f.createChunk(FourCC("fmt ")); f.write(fmt); f.ascend();
//     f.createChunk(FourCC("data")); f.write(samples); ...
//     f.close();  // fixes "data" and "RIFF" sizes; errors raise
namespace tollvane {

// A four-character chunk id or form type.
struct FourCC {
    std::array<char, 4> c{};

    constexpr FourCC() = default;
    constexpr FourCC(const char (&s)[5]) : c{s[0], s[1], s[2], s[3]} {}
    static FourCC fromBytes(const char *bytes);
    QString toString() const;
    bool isNull() const { return c == std::array<char, 4>{}; }
    bool operator==(const FourCC &) const = default;
};

namespace riff {
inline constexpr FourCC kRiff("RIFF");
inline constexpr FourCC kList("LIST");
} // namespace riff

class RiffError : public std::runtime_error {
public:
    enum class Kind {
        Open,     // the file cannot be opened or created
        NotFound, // the chunk or form looked for is not in the parent
        Corrupt,  // a header or size that does not fit the parent or the file
        Io,       // a read, write, seek or flush failed
        Usage,    // an operation the current state does not allow (e.g. write in read mode)
    };
    RiffError(Kind kind, const QString &message);
    Kind kind() const noexcept { return m_kind; }
    const QString &message() const noexcept { return m_message; }

private:
    Kind m_kind;
    QString m_message;
};

struct Chunk {
    FourCC id;
    FourCC formType;        // for "RIFF"/"LIST" chunks, else null
    std::uint32_t size = 0; // content size as stored (for forms it includes the form type)
    qint64 dataOffset = 0;  // file offset of the content (of the form type, for forms)
    bool isForm() const { return id == riff::kRiff || id == riff::kList; }
};

class RiffFile {
public:
    enum class Mode { Read, Write };

    // Read: opens an existing file. Write: creates or truncates. Failure raises Kind::Open.
    RiffFile(const QString &path, Mode mode);
    // Reads from a device the caller owns, open for reading and seekable (bytes in
    // memory, say); `name` stands for the path in error messages.
    explicit RiffFile(QIODevice &device, const QString &name = QStringLiteral("(memory)"));
    // Closes; in write mode the sizes are fixed, but errors are lost: call close().
    ~RiffFile();
    RiffFile(const RiffFile &) = delete;
    RiffFile &operator=(const RiffFile &) = delete;

    // --- reading -------------------------------------------------------------------
    // Enters the chunk at the current position of the current chunk (or file).
    // Position afterwards: its content (after the form type for forms).
    Chunk descend();
    // Looks from the current position for the first chunk with `id` in the parent.
    Chunk descend(FourCC id);
    // Looks for a `listId` ("RIFF" or "LIST") chunk whose form type is `formType`.
    Chunk descendForm(FourCC listId, FourCC formType);
    // True when no further chunk header fits in the parent at the current position.
    bool atEnd();

    // Reads at most `max` bytes of the current chunk's content from the current
    // position; returns the count (0 at the end of the chunk).
    qint64 read(char *buffer, qint64 max);
    // The rest of the current chunk.
    QByteArray readAll();

    // --- writing -------------------------------------------------------------------
    // Starts a chunk at the current position; its size is fixed on ascend/close.
    Chunk createChunk(FourCC id);
    // Starts a "RIFF" or "LIST" chunk with its form type.
    Chunk createForm(FourCC listId, FourCC formType);
    void write(const char *data, qint64 size);
    void write(const QByteArray &data) { write(data.constData(), data.size()); }

    // --- both ----------------------------------------------------------------------
    // Leaves the current chunk. Reading: moves past it (and its pad byte). Writing:
    // stores its size, writes the pad byte when odd, and moves past it.
    void ascend();
    // Position inside the current chunk's content (0 is the start of the content, which
    // for forms is the form type).
    qint64 pos() const;
    // Moves inside the current chunk's content: 0 .. content size (writing: .. the
    // bytes written so far).
    void seek(qint64 offsetInChunk);
    // The chunk the position is in; raises Usage when none is open.
    const Chunk &current() const;
    int depth() const { return static_cast<int>(m_stack.size()); }
    Mode mode() const { return m_mode; }
    const QString &path() const { return m_path; }

    // Writing: ascends from every open chunk and flushes. Then closes. Raises on failure.
    void close();

private:
    struct Open {
        Chunk chunk;
        qint64 end = 0; // reading: end of content; writing: end of what was written
    };
    Chunk readHeaderAt(qint64 offset, qint64 parentEnd);
    qint64 parentEnd() const;
    qint64 contentStart(const Open &o) const;
    void requireMode(Mode mode, const char *operation) const;
    void seekFile(qint64 offset);
    void writeRaw(const char *data, qint64 size);
    void ascendWrite();
    [[noreturn]] void fail(RiffError::Kind kind, const QString &what) const;

    QString m_path;
    Mode m_mode;
    bool isOpen() const { return m_io != nullptr && m_io->isOpen(); }
    void release();

    std::unique_ptr<QFile> m_ownedFile; // when opened by path
    QIODevice *m_io = nullptr;          // what is read and written; null once closed
    qint64 m_fileSize = 0;
    std::vector<Open> m_stack;
};

} // namespace tollvane
