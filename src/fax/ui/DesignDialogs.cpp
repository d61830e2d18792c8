#include "fax/ui/DesignDialogs.h"

#include <QFileDialog>
#include <QFontDialog>
#include <QImageReader>

namespace tollvane::fax::ui {

DesignDialogs DesignDialogs::standard()
{
    DesignDialogs d;
    d.chooseFont = [](QWidget *parent, const ChosenFont &current) -> std::optional<ChosenFont> {
        bool ok = false;
        const QFont font = QFontDialog::getFont(&ok, current.font, parent);
        if (!ok)
            return std::nullopt;
        return ChosenFont{font, current.colour};
    };
    d.openTextFile = [](QWidget *parent) {
        return QFileDialog::getOpenFileName(parent, QString(), QString(),
                                            QStringLiteral("文本文件 (*.txt *.TXT);;所有文件(*.*) (*)"));
    };
    d.openPictureFile = [](QWidget *parent) {
        QStringList patterns;
        for (const QByteArray &f : QImageReader::supportedImageFormats())
            patterns << QStringLiteral("*.%1").arg(QString::fromLatin1(f));
        patterns << QStringLiteral("*.jpg") << QStringLiteral("*.jpeg");
        patterns.removeDuplicates();
        QFileDialog dialog(parent);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setOption(QFileDialog::ReadOnly, false);
        dialog.setNameFilters({QStringLiteral("图片 (%1)").arg(patterns.join(QLatin1Char(' '))),
                               QStringLiteral("所有文件(*.*) (*)")});
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().first();
    };
    return d;
}

} // namespace tollvane::fax::ui
