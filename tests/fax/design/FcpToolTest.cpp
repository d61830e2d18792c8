#include "fax/FaxReader.h"
#include "fax/FaxTestSupport.h"
#include "fax/design/Design.h"
#include "fax/design/PageGeneration.h"
#include "platform/Fonts.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifdef TOLLVANE_TOOL

namespace {

struct ToolRun {
    int exitCode;
    QByteArray out, err;
};

ToolRun run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

const QString kSample = QStringLiteral(TOLLVANE_TEST_DATA "/fax/design/sample.fcp");

TEST(FcpToFax, MakesTheDesignersPageWithoutAWindow)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("s.fax"));
    const ToolRun r = run(QStringLiteral(TOLLVANE_TOOL), {QStringLiteral("fcp-to-fax"), kSample, out});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // 600 x 776 pixels: 854 x 776 / 600 = 1104.5 rounds to 1105, less 10.
    EXPECT_EQ(r.out, QByteArray("image 844 x 1095\ncoded lines 1094\n"));
    tollvane::fax::FaxReader reader(out);
    int lines = 0;
    reader.decodePage(1, [&](std::span<const std::uint8_t>, int width) {
        lines += width == 1728;
        return true;
    });
    EXPECT_EQ(lines, 1094);

    // A decoder nobody here wrote reads the same page (through TIFF-F).
    const QString efix = QStandardPaths::findExecutable(QStringLiteral("efix"));
    if (efix.isEmpty())
        GTEST_SKIP() << "efix (package efax) not installed";
    const QString tif = dir.filePath(QStringLiteral("s.tif"));
    ASSERT_EQ(run(QStringLiteral(TOLLVANE_TOOL), {QStringLiteral("fax-to-tiff"), out, tif}).exitCode, 0);
    const ToolRun e = run(efix, {QStringLiteral("-i"), QStringLiteral("tiffg3"), QStringLiteral("-o"),
                                 QStringLiteral("pbm"), tif});
    ASSERT_EQ(e.exitCode, 0) << e.err.toStdString();
    EXPECT_TRUE(e.out.startsWith("P4 1728 1094\n")) << e.out.left(20).toStdString();
}

TEST(FcpToFax, MakesWhatTheProgramMakes)
{
    // The sample with Latin text in its Arial field, whose face carries hinting.
    tollvane::fonts::installSubstitutions();
    QTemporaryDir dir;
    tollvane::fax::design::Design design;
    {
        QFile in(kSample);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        design.LoadDesign(in);
    }
    for (const auto &field : design.page().Fields())
        if (field->isText() && field->text.isEmpty())
            field->text = QStringLiteral("Fax from Tollvane 0123456789");
    const QString fcp = dir.filePath(QStringLiteral("latin.fcp"));
    {
        QFile out(fcp);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        design.SaveDesign(out);
    }
    const QString tool = dir.filePath(QStringLiteral("tool.fax"));
    ASSERT_EQ(run(QStringLiteral(TOLLVANE_TOOL), {QStringLiteral("fcp-to-fax"), fcp, tool}).exitCode, 0);

    // In process under the program's own application font, as its designer generates.
    const QFont before = QGuiApplication::font();
    tollvane::fonts::useUnhintedText();
    const auto restore = qScopeGuard([&before] { QGuiApplication::setFont(before); });
    tollvane::fax::FaxConverter converter;
    converter.settings = tollvane::fax::design::generationSettings();
    converter.yield = [] {};
    const QString here = dir.filePath(QStringLiteral("here.fax"));
    tollvane::fax::design::generateFaxPage(design.page(), here, converter);

    const auto timeless = [](const QString &path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        return tollvane::fax::test::withoutCreationTime(f.readAll());
    };
    EXPECT_EQ(timeless(tool), timeless(here));
}

TEST(FcpToFax, RefusesWhatItCannotRead)
{
    QTemporaryDir dir;
    QFile bad(dir.filePath(QStringLiteral("bad.fcp")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray(1100, '\x05'));
    bad.close();
    const QString out = dir.filePath(QStringLiteral("o.fax"));
    struct Case {
        QStringList args;
        int exitCode;
        const char *message;
    };
    for (const Case &c : {Case{{bad.fileName(), out}, 1, "Version mismatch"},
                          Case{{dir.filePath(QStringLiteral("none.fcp")), out}, 1, "none.fcp"},
                          Case{{kSample, dir.filePath(QStringLiteral("no/such/o.fax"))}, 1, "o.fax"},
                          Case{{kSample}, 2, "usage"}}) {
        const ToolRun r =
            run(QStringLiteral(TOLLVANE_TOOL), QStringList{QStringLiteral("fcp-to-fax")} + c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.message;
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden) ==
                QStringList{QStringLiteral("bad.fcp")});
}

} // namespace

#endif
