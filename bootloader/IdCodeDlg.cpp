/*
 * Builds the seven-box ID code dialog and polices what goes into the boxes. An event filter on
 * each box admits only printable keys that upper-case to a hex digit. Every text change re-checks
 * all boxes to enable or disable OK. Fill writes a code into the boxes as two-digit upper-case
 * hex.
 */
#include "bootloader/IdCodeDlg.h"

#include "image/HexText.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

bool ValidHexBox(const QString& text) {
    // The text is upper-cased and converted to Latin-1 bytes before the hex check, so lower-case
    // digits pass as well.
    const QByteArray upper = text.toUpper().toLatin1();
    return text.size() == upper.size() &&
           IsHexText(std::string_view(upper.constData(), static_cast<size_t>(upper.size())));
}

} // namespace

TIdCodeDlg::TIdCodeDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("ID Code Selection"));
    auto* group = new QGroupBox(QStringLiteral("Set ID Code  "), this);
    auto* grid = new QGridLayout(group);
    // One box per ID code byte, each starting at "FF" and held to two characters.
    for (size_t i = 0; i < edits.size(); ++i) {
        const int column = static_cast<int>(i);
        grid->addWidget(new QLabel(QStringLiteral("ID%1").arg(i + 1), group), 0, column, Qt::AlignHCenter);
        edits[i] = new QLineEdit(QStringLiteral("FF"), group);
        edits[i]->setMaxLength(2);
        edits[i]->setAlignment(Qt::AlignCenter);
        // The width of three 'W' characters plus 10 pixels leaves room for two hex digits.
        edits[i]->setFixedWidth(edits[i]->fontMetrics().horizontalAdvance(QStringLiteral("WWW")) + 10);
        // With the filter installed, each key press reaches eventFilter before the box sees it.
        edits[i]->installEventFilter(this);
        connect(edits[i], &QLineEdit::textChanged, this, &TIdCodeDlg::EditChange);
        grid->addWidget(edits[i], 1, column);
    }
    okBtn = new QPushButton(QStringLiteral("OK"), this);
    okBtn->setDefault(true);
    connect(okBtn, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(okBtn, 0, Qt::AlignRight);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TIdCodeDlg::Fill(const TIdCode& code) {
    for (size_t i = 0; i < edits.size(); ++i)
        edits[i]->setText(QString::number(code[i], 16).toUpper().rightJustified(2, QLatin1Char('0')));
}

// Every typed character is taken in upper case, and only when it is a hex digit; keys that
// type nothing (arrows, Delete, Tab) keep their usual meaning.
bool TIdCodeDlg::eventFilter(QObject* watched, QEvent* event) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    // Returning false lets Backspace and keys that type nothing reach the box unchanged.
    if (key->key() == Qt::Key_Backspace || text.isEmpty() || !text.at(0).isPrint())
        return false;
    const QString upper = text.toUpper();
    // A typed 'f' is inserted as "F" and a 'g' is dropped. Either way the event is consumed, so
    // the box never inserts the original key itself.
    if (upper.size() == 1 && ValidHexBox(upper))
        edit->insert(upper);
    return true;
}

void TIdCodeDlg::EditChange() {
    bool valid = true;
    for (const QLineEdit* edit : edits)
        valid = valid && ValidHexBox(edit->text());
    okBtn->setEnabled(valid);
}
