#include "platform/ui/FileDialogs.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>

namespace tollvane::ui {
namespace {

void closeCompleterLists(QFileDialog *dialog)
{
    for (QCompleter *completer : dialog->findChildren<QCompleter *>()) {
        if (QAbstractItemView *list = completer->popup(); list && list->isVisible())
            list->hide();
    }
}

} // namespace

void prepareFileDialog(QFileDialog *dialog)
{
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog] { closeCompleterLists(dialog); });
    // The detail view's columns fit their contents: name, size, type, date.
    if (auto *details = dialog->findChild<QTreeView *>(QStringLiteral("treeView"))) {
        QHeaderView *header = details->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        header->setMinimumSectionSize(header->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00")));
    }
    dialog->resize(dialog->sizeHint().expandedTo(QSize(640, 420)));
}

} // namespace tollvane::ui
