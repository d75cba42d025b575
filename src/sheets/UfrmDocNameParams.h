#pragma once
// "Параметры наименования": the text height and width factor the document name is written with.

#include "forms/Forms.h"

class QFrame;
class QLabel;
class QPushButton;
class TulxNumericEdit;

class TfrmDocNameParams : public forms::Form {
public:
    explicit TfrmDocNameParams(QWidget* owner = nullptr);

    QLabel* lblHeight;
    TulxNumericEdit* edHeight;
    QLabel* lblWidth;
    TulxNumericEdit* edWidth;
    QFrame* Bevel1;
    QPushButton* btnOk;
    QPushButton* btnCancel;
};

// Shows the dialog on the two values; true and the new values on OK, false and the values unchanged
// otherwise.
bool EditDocNameParams(double& Height, double& Width);
