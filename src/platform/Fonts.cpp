#include "platform/Fonts.h"

#include "platform/ThreadBeside.h"

#include <QFont>
#include <QGuiApplication>

#include <fontconfig/fontconfig.h>

#include <condition_variable>
#include <mutex>

namespace tollvane::fonts {

QStringList songAliases()
{
    return {QStringLiteral("宋体"), QStringLiteral("新宋体"), QStringLiteral("SimSun")};
}

const std::vector<FontSubstitution> &windowsSubstitutions()
{
    static const std::vector<FontSubstitution> table{
        {"MS Sans Serif", "Liberation Sans"},  {"Arial", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"}, {"Courier New", "Liberation Mono"},
        {"黑体", "WenQuanYi Zen Hei"},         {"SimHei", "WenQuanYi Zen Hei"},
        {"楷体", "AR PL UKai CN"},             {"楷体_GB2312", "AR PL UKai CN"},
        {"KaiTi", "AR PL UKai CN"},            {"仿宋", kSongFamily},
        {"仿宋_GB2312", kSongFamily},          {"FangSong", kSongFamily},
    };
    return table;
}

namespace {
struct WarmUp {
    std::mutex mutex;
    std::condition_variable done;
    bool started = false;
    bool finished = false;
    pthread_t reader{}; // valid while started and not finished
};

WarmUp &warmUp()
{
    static WarmUp w;
    return w;
}

void readFontConfiguration()
{
    FcInit();
    WarmUp &w = warmUp();
    std::lock_guard<std::mutex> lock(w.mutex);
    w.finished = true;
    w.done.notify_all();
}
} // namespace

void warmUpFontConfiguration()
{
    WarmUp &w = warmUp();
    // Held while the thread starts, so it cannot finish before its handle is kept.
    std::lock_guard<std::mutex> lock(w.mutex);
    if (w.started)
        return;
    if (const auto reader = startThreadBeside(readFontConfiguration)) {
        w.reader = *reader;
        w.started = true;
    }
    // Without a thread, Qt reads the configuration itself when it first needs it.
}

void awaitFontConfiguration()
{
    // Fontconfig does not make a second reader wait: Qt asking while this thread still
    // reads would read the whole configuration again beside it.
    WarmUp &w = warmUp();
    std::unique_lock<std::mutex> lock(w.mutex);
    if (w.started && !w.finished)
        letRunAnywhere(w.reader); // this processor is free now
    w.done.wait(lock, [&w] { return !w.started || w.finished; });
}

void useUnhintedText()
{
    QFont font = QGuiApplication::font();
    font.setHintingPreference(QFont::PreferNoHinting);
    // The Song face for all text, as the windows were laid out for it (their captions are
    // Chinese, and spaces in them are the Song face's half-width spaces). Naming it also
    // spares a search of every installed font for one with Chinese glyphs; characters it
    // lacks still come from other fonts.
    font.setFamilies({QString::fromLatin1(kSongFamily)});
    QGuiApplication::setFont(font);
}

void installSubstitutions()
{
    const QString song = QString::fromLatin1(kSongFamily);
    for (const QString &alias : songAliases()) {
        // Replace, not append: an earlier substitution list for the name must not come first.
        QFont::removeSubstitutions(alias);
        QFont::insertSubstitution(alias, song);
    }
    for (const FontSubstitution &s : windowsSubstitutions()) {
        const QString name = QString::fromUtf8(s.windowsName);
        QFont::removeSubstitutions(name);
        QFont::insertSubstitution(name, QString::fromUtf8(s.face));
    }
}

} // namespace tollvane::fonts
