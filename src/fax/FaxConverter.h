#pragma once

#include "fax/FaxFormat.h"

#include <QFont>
#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <span>

// The document conversion loop shared by the converter's inputs (text, images, raster
// pages): pages of raster lines from an input, coded by the writer into a fax page file.
namespace tollvane::fax {

enum ConverterOption : unsigned {
    coDoubleWidth = 1, // lets an input ask for double width
    coCenterImage = 2, // no input of this program centres anything
    coYield = 4,       // service the message queue after every page
};

struct ConverterStatus {
    bool starting = false;
    bool ending = false;
    int pagesConverted = 0;
    int linesConverted = 0;
    qint64 bytesConverted = 0;
    qint64 bytesToConvert = 0;
};

// Told at the start, after every line and at the end; sets `abort` to stop the conversion.
using ConverterStatusCallback = std::function<void(const ConverterStatus &status, bool &abort)>;

struct ConverterSettings {
    int LeftMargin = 50;   // white pixels in front of every coded line
    int TopMargin = 0;     // blank lines at the top of every page
    int LinesPerPage = 60; // text lines per page (text input)
    int TabStop = 4;       // tab width in characters (text input)
    unsigned Options = coDoubleWidth | coCenterImage | coYield;
    QByteArray StationId; // up to 20 bytes, written to the header
};

// One source of raster lines. Lines are 1728 pixels, one bit per pixel, MSB first, 1 = black.
class ConverterInput {
public:
    struct LineResult {
        bool endOfPage = false; // this line is not written; the page ends
        bool morePages = false; // meaningful with endOfPage
    };

    virtual ~ConverterInput() = default;
    virtual void open(const ConverterSettings &) {}
    virtual void close() {}
    // Fills `line` (216 bytes, cleared by the caller) with the next raster line.
    virtual LineResult nextLine(std::span<std::uint8_t> line) = 0;
    // Whether this input wants its lines doubled in width (honoured with coDoubleWidth).
    virtual bool wantsDoubleWidth(const ConverterSettings &) const { return false; }
    virtual qint64 bytesDone() const { return 0; }
    virtual qint64 bytesToDo() const { return 0; }
};

// What ConvertDocument reads: a text file drawn with EnhFont (FaxTextInput.h).
enum InputDocumentType { idNone, idTextEx };

class FaxConverter {
public:
    ConverterSettings settings;
    enum InputDocumentType InputDocumentType = idNone;
    QFont EnhFont{QStringLiteral("MS Sans Serif"), 8}; // the text input's font
    QString OutFileName;
    ConverterStatusCallback OnStatus;
    // Services the message queue for coYield; by default the Qt event loop once.
    std::function<void()> yield;

    // Converts the whole input into `outFileName`. Throws FaxError (Aborted when the
    // status callback asked to stop); the output is then left as written so far.
    void convert(ConverterInput &input, const QString &outFileName);
    // One page from an image (FaxImageInput.h); with coYield the message queue is also
    // serviced after every 8 pixels an image of colours is reduced.
    void ConvertImage(const QImage &image, const QString &outFileName);

    // The document ConvertDocument reads. Setting it also names the output after it:
    // the same name with the extension ".APF".
    void SetDocumentFile(const QString &path);
    const QString &DocumentFile() const { return m_documentFile; }
    // Converts DocumentFile into OutFileName with the input InputDocumentType names.
    // Throws FaxError.
    void ConvertDocument();

private:
    void report(ConverterStatus &status);

    QString m_documentFile;
};

} // namespace tollvane::fax
