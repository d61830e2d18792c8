#include "fax/ui/TTextField.h"

#include "fax/ui/TFaxPanel.h"
#include "platform/ErrorReport.h"
#include "platform/Gbk.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>

namespace tollvane::fax::ui {

TTextField::TTextField(design::Field &model, TFaxPanel &page) : TBaseField(model, page)
{
    m_outline = false;
    m_box = new QPlainTextEdit(this);
    m_box->setObjectName(QStringLiteral("TextBox"));
    m_box->setFrameShape(QFrame::NoFrame);
    m_box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_box->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_box->document()->setDocumentMargin(design::kTextBoxMargin);
    m_box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_box->setContextMenuPolicy(Qt::NoContextMenu); // the field's own menu comes on right release
    m_box->setReadOnly(true);
    m_box->installEventFilter(this);
    m_box->viewport()->installEventFilter(this);
    m_box->viewport()->setMouseTracking(true);
    m_box->setMinimumSize(0, 0);
    connect(m_box, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_syncing)
            this->model().text = m_box->toPlainText();
    });
    syncContent();
}

void TTextField::resizeEvent(QResizeEvent *event)
{
    TBaseField::resizeEvent(event);
    m_box->setGeometry(rect()); // the box covers the field, and wraps at its width
}

void TTextField::syncContent()
{
    m_syncing = true;
    m_box->setFont(model().font.toFont());
    QPalette pal = m_box->palette();
    pal.setColor(QPalette::Text, model().font.colour());
    m_box->setPalette(pal);
    if (m_box->toPlainText() != model().text)
        m_box->setPlainText(model().text);
    m_syncing = false;
}

void TTextField::syncEditMode()
{
    const bool edit = page().page().EditMode();
    if (!Selected())
        return;
    m_box->setReadOnly(!edit);
    if (edit)
        m_box->setFocus();
}

void TTextField::takeFocus()
{
    m_box->setFocus();
}

bool TTextField::eventFilter(QObject *watched, QEvent *event)
{
    QWidget *from = m_box->viewport();
    switch (event->type()) {
    case QEvent::FocusIn:
        if (watched == m_box && !page().page().EditMode()) {
            // Only edit mode types into a text box: the focus goes back to the page.
            m_box->setReadOnly(true);
            page().setFocus();
        } else if (watched == m_box) {
            m_box->setReadOnly(false);
        }
        break;
    case QEvent::FocusOut:
        if (watched == m_box)
            m_box->setReadOnly(true);
        break;
    case QEvent::MouseButtonPress:
        if (watched == from)
            forwardPress(static_cast<QMouseEvent *>(event), from, 0);
        break;
    case QEvent::MouseButtonDblClick:
        if (watched == from) {
            forwardDoubleClick(static_cast<QMouseEvent *>(event), from, 0);
            return true; // the font choice, not a word selection
        }
        break;
    case QEvent::MouseMove:
        if (watched == from) {
            forwardMove(static_cast<QMouseEvent *>(event), from, 0);
            if (!page().page().EditMode())
                return true; // no text selection while designing
        }
        break;
    case QEvent::MouseButtonRelease:
        if (watched == from) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            forwardRelease(mouse, from, 0);
            if (mouse->button() == Qt::RightButton) {
                QMenu menu;
                menu.addAction(QStringLiteral("载入文本"), this, [this] { guarded([this] { LoadText(); }); });
                menu.exec(mouse->globalPosition().toPoint());
                return true;
            }
        }
        break;
    default:
        break;
    }
    return TBaseField::eventFilter(watched, event);
}

void TTextField::ChooseFont()
{
    const ChosenFont current{model().font.toFont(), model().font.colour()};
    const auto chosen = page().dialogs.chooseFont(this, current);
    if (!chosen)
        return;
    design::FontRecord record = design::FontRecord::fromFont(chosen->font, chosen->colour);
    record.CharSet = model().font.CharSet;
    page().page().applyFont(model(), record);
}

void TTextField::LoadText()
{
    const QString path = page().dialogs.openTextFile(this);
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("%1: %2").arg(path, file.errorString()).toStdString());
    QString text = gbk::decode(file.readAll());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1); // the last line's end starts no further line
    page().page().setText(model(), text);
}

} // namespace tollvane::fax::ui
