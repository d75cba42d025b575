// The modeless find dialog.

#include "forms/Forms.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace forms {

FindDialog::FindDialog(QWidget* owner) : Form(owner)
{
    setObjectName(QStringLiteral("FindDialog"));
    setWindowTitle(QStringLiteral("Найти"));
    setModal(false);
    auto* layout = new QGridLayout(this);
    auto* label = new QLabel(QStringLiteral("&Что:"), this);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("edFind"));
    label->setBuddy(edit_);
    wholeWord_ = new QCheckBox(QStringLiteral("Только слово &целиком"), this);
    wholeWord_->setObjectName(QStringLiteral("chbWholeWord"));
    matchCase_ = new QCheckBox(QStringLiteral("С учетом &регистра"), this);
    matchCase_->setObjectName(QStringLiteral("chbMatchCase"));
    auto* findNext = new QPushButton(QStringLiteral("Найти &далее"), this);
    findNext->setObjectName(QStringLiteral("btnFindNext"));
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    layout->addWidget(label, 0, 0);
    layout->addWidget(edit_, 0, 1);
    layout->addWidget(findNext, 0, 2);
    layout->addWidget(wholeWord_, 1, 0, 1, 2);
    layout->addWidget(cancel, 1, 2);
    layout->addWidget(matchCase_, 2, 0, 1, 2);
    SetDefaultButton(findNext);
    SetCancelButton(cancel);
    findNext->setEnabled(false);
    connect(edit_, &QLineEdit::textChanged, findNext,
            [findNext](const QString& text) { findNext->setEnabled(!text.isEmpty()); });
    connect(findNext, &QPushButton::clicked, this, [this] {
        if (OnFind)
            OnFind();
    });
    connect(cancel, &QPushButton::clicked, this, &QWidget::hide);
}

void FindDialog::Execute()
{
    show();
    raise();
    activateWindow();
}

QString FindDialog::FindText() const
{
    return edit_->text();
}
void FindDialog::SetFindText(const QString& text)
{
    edit_->setText(text);
}
bool FindDialog::WholeWord() const
{
    return wholeWord_->isChecked();
}
void FindDialog::SetWholeWord(bool on)
{
    wholeWord_->setChecked(on);
}
bool FindDialog::MatchCase() const
{
    return matchCase_->isChecked();
}
void FindDialog::SetMatchCase(bool on)
{
    matchCase_->setChecked(on);
}
void FindDialog::SetOptionsShown(bool wholeWord, bool matchCase)
{
    wholeWord_->setVisible(wholeWord);
    matchCase_->setVisible(matchCase);
}

} // namespace forms
