#include "sheets/ulxAlignEdit.h"

TulxAlignEdit::TulxAlignEdit(QWidget* parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void TulxAlignEdit::SetAlignment(TAlignment Value)
{
    if (Value == FAlignment)
        return;
    FAlignment = Value;
    const Qt::Alignment h = Value == taRightJustify ? Qt::AlignRight
                            : Value == taCenter     ? Qt::AlignHCenter
                                                    : Qt::AlignLeft;
    setAlignment(h | Qt::AlignVCenter);
}
